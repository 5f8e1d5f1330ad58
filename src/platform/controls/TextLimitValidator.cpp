#include "platform/controls/TextLimitValidator.h"

#include "platform/runtime/MessageBox.h"

#include <QLineEdit>
#include <QMetaObject>
#include <algorithm>

namespace platform {

namespace {

// More than one character added at once: a paste (or a drop), not a key.
bool isPaste(const QString& before, const QString& after) {
    const qsizetype added = after.size() - before.size();
    if (added <= 1)
        return false;
    if (added > 2)
        return true;
    // Two units are one character when they are a surrogate pair.
    const qsizetype common =
        std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin();
    return !(after.at(common).isHighSurrogate() && after.at(common + 1).isLowSurrogate());
}

// A line edit holds one line: a copied spreadsheet cell ends in a line break, which would go into the
// field unseen (a contract number that then matches none); breaks inside become blanks.
QString oneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text.replace(u'\n', u' ');
}

} // namespace

TextLimitValidator::TextLimitValidator(QLineEdit* edit, int limit)
    : QValidator(edit)
    , edit_(edit)
    , limit_(limit)
    , shown_(edit->text()) {
    // While a change is validated the edit box already holds it: the text before comes from here.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
    edit->setValidator(this);
}

QValidator::State TextLimitValidator::validate(QString& input, int& pos) const {
    if (input.contains(u'\n') || input.contains(u'\r')) {
        input = oneLine(input);
        pos = std::min(pos, int(input.size()));
    }
    const QString& current = shown_;
    if (limit_ <= 0 || input.size() <= limit_ || input.size() <= current.size())
        return Acceptable;
    if (edit_ && isPaste(current, input)) {
        // Told once the edit box has put its text back.
        const int limit = limit_;
        const qsizetype size = input.size();
        QMetaObject::invokeMethod(
            edit_,
            [limit, size] {
                messageBox(QStringLiteral("El texto no cabe: el campo admite como máximo %1 caracteres y "
                                          "quedaría con %2. No se pegó nada.")
                               .arg(limit)
                               .arg(size),
                           QString(), MessageButtons::Ok, MessageIcon::Warning);
            },
            Qt::QueuedConnection);
    }
    return Invalid;
}

} // namespace platform
