#include "platform/runtime/SearchText.h"

namespace platform {

namespace {

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Appends the folded form of one character (maybe a surrogate pair) to `out`.
void appendFolded(QStringView character, QString& out) {
    if (character.size() == 1 && character.front().unicode() < 0x80) {
        out += character.front().toLower();
        return;
    }
    const QString decomposed = character.toString().normalized(QString::NormalizationForm_KD);
    QString kept;
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    // A mark on its own has nothing to fold onto: keep it rather than match everything.
    out += (kept.isEmpty() ? character.toString() : kept).toCaseFolded();
}

qsizetype characterLength(QStringView text, qsizetype at) {
    return at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

} // namespace

QString searchKey(QStringView text) {
    if (isAscii(text))
        return text.toString().toLower();
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = characterLength(text, at);
        const QStringView character = text.mid(at, length);
        // A mark stored apart from its letter (decomposed text) goes as the precomposed letter's does.
        const bool markOfLetter =
            length == 1 && character.front().category() == QChar::Mark_NonSpacing && !out.isEmpty();
        if (!markOfLetter)
            appendFolded(character, out);
        at += length;
    }
    return out;
}

} // namespace platform
