#pragma once
// Platform data-aware controls: standardIcon.

#include "platform/runtime/Export.h"

#include <QIcon>
#include <QStyle>

namespace platform {

/// The application style's standard icon `which`, made once per process and style: the style decodes
/// its pictures anew for every icon it makes, which is most of the cost of opening a form.
WX_EXPORT QIcon standardIcon(QStyle::StandardPixmap which);

} // namespace platform
