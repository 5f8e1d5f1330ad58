#pragma once
// Platform data-aware controls: GridColumn.

#include <QString>

namespace platform {

/// One column of a data grid: the field it shows, its title (the field's display label when empty),
/// its width in pixels (0: from the field's display width) and whether its current cell carries an
/// ellipsis button.
struct GridColumn {
    QString fieldName;
    QString title;
    int width = 0;
    bool ellipsis = false;
};

} // namespace platform
