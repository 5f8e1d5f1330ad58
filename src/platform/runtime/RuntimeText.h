#pragma once
// Platform runtime: RuntimeText.

#include "platform/runtime/Export.h"

#include <QString>
#include <QStringView>

namespace platform {

/// The characters the runtime's trim takes off: codes 0 to 32.
constexpr bool isTrimmedOff(QChar c) {
    return c.unicode() <= 32;
}

/// The runtime's trim: `text` without the characters of codes 0 to 32 at either end. Not
/// QString::trimmed, which takes other blanks off too and leaves some control characters.
WX_EXPORT QString trimControls(QStringView text);

} // namespace platform
