#pragma once
// Platform runtime: Qt's own texts in Spanish.

#include "platform/runtime/Export.h"

namespace platform {

/// Installs Qt's Spanish translations (standard buttons, message boxes, file and print dialogs) from
/// the folder Qt was built to read them from, unless the application already translates them: the
/// host program calls it at start, the module when it loads in a host that has none. True when Qt's
/// texts read Spanish afterwards; without the translation files the texts stay Qt's own.
WX_EXPORT bool ensureQtSpanish();

} // namespace platform
