/*
 * Cuts text at its ends: one function drops low character codes from both sides, the other
 * shortens to a size limit without splitting a character.
 */
#include "platform/runtime/RuntimeText.h"

#include <QTextBoundaryFinder>

namespace platform {

QString trimControls(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmedOff(text[first]))
        ++first;
    while (last > first && isTrimmedOff(text[last - 1]))
        --last;
    // Text made up wholly of trimmed characters leaves first equal to last, which gives an empty
    // string.
    return text.sliced(first, last - first).toString();
}

QString leftAtCharacterBoundary(const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength)
        return text;
    if (maxLength <= 0)
        return {};
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // With "e" plus a combining accent and a limit of 1, position 1 is inside the character, so
    // the cut moves back to 0.
    boundaries.setPosition(maxLength);
    if (!boundaries.isAtBoundary())
        boundaries.toPreviousBoundary();
    return text.left(std::max<qsizetype>(boundaries.position(), 0));
}

} // namespace platform
