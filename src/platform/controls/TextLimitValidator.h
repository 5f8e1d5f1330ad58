#pragma once
// Platform data-aware controls: TextLimitValidator.

#include "platform/runtime/Export.h"

#include <QPointer>
#include <QString>
#include <QValidator>

class QLineEdit;

namespace platform {

/// Keeps a line edit's text within a limit counted as a text field counts its size (UTF-16 units).
/// An edit that would pass the limit is refused whole, never cut, so no character is ever split: a
/// key at the limit does nothing, and a paste that does not fit says so and leaves the text as it
/// was. A text already longer (as read) may still be shortened. Line breaks do not go in: trailing
/// ones (a copied spreadsheet cell) are dropped, others become blanks.
class WX_EXPORT TextLimitValidator : public QValidator {
    Q_OBJECT
public:
    /// Validates `edit`'s input and becomes its validator; 0 is no limit.
    TextLimitValidator(QLineEdit* edit, int limit);

    int limit() const { return limit_; }
    void setLimit(int limit) { limit_ = limit; }

    State validate(QString& input, int& pos) const override;

private:
    QPointer<QLineEdit> edit_; // where the message is posted
    int limit_;
    QString shown_;
};

} // namespace platform
