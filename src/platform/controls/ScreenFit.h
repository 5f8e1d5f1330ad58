#pragma once
// Platform data-aware controls: fitIntoScreen.

#include "platform/runtime/Export.h"

class QWidget;

namespace platform {

/// Makes a window no larger than the free area of its screen (what panels and docks leave), frame
/// included, and moves it so that all of it is inside: a laptop at 150 % sees every edge, status line
/// and button of a window designed for a larger screen. A window that fits keeps its size.
WX_EXPORT void fitIntoScreen(QWidget& window);

} // namespace platform
