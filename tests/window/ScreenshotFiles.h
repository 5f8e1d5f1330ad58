#pragma once

#include <QString>

class QWidget;
namespace platform {
class DBGrid;
}

/// Writes a picture of `widget` to WX_SCREENSHOT_DIR (by default build/screenshots of the source tree)
/// as `name`.png; at another scale than 100 % (QT_SCALE_FACTOR) the name ends in "-<percent>".
void saveScreenshot(QWidget& widget, const QString& name);

/// Every text of a grid's visible rows fits its column, and every title its header section.
void expectColumnsFit(const platform::DBGrid& grid, const char* where);
