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

/// The longest start of `text` of at most `maxLength` UTF-16 units (a text field's size) that ends on
/// a character boundary: neither half of a surrogate pair nor a letter without its accent is left.
WX_EXPORT QString leftAtCharacterBoundary(const QString& text, qsizetype maxLength);

} // namespace platform
