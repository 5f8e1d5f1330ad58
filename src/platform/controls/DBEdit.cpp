#include "platform/controls/DBEdit.h"

#include "platform/controls/TextLimitValidator.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/EventGuard.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace platform {

namespace {

// Keys that change the text, and so need the record in edit first.
bool changesText(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
        event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

constexpr int unlimited = 32767; // QLineEdit's own maximum

} // namespace

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent)
    , limit_(new TextLimitValidator(this, 0)) {
    connect(this, &QLineEdit::editingFinished, this, [this] { writeField(); });
}

DBEdit::~DBEdit() = default;

void DBEdit::setDataSource(DataSource* source) {
    source_ = source;
    bind();
}

void DBEdit::setDataField(const QString& fieldName) {
    fieldName_ = fieldName;
    bind();
}

Field* DBEdit::field() const {
    const DataSet* ds = source_ ? source_->dataSet() : nullptr;
    return ds && !fieldName_.isEmpty() ? ds->findField(fieldName_) : nullptr;
}

void DBEdit::setMaxLength(int length) {
    maxLength_ = std::max(0, length);
    applyMaxLength();
}

int DBEdit::maxLength() const {
    return limit_->limit() > 0 ? limit_->limit() : unlimited;
}

void DBEdit::applyMaxLength() {
    int length = maxLength_;
    if (length < 0) {
        const Field* f = field();
        length = f && f->isTextual() ? f->size() : 0;
    }
    limit_->setLimit(length);
}

void DBEdit::bind() {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (source_) {
        connections_ << connect(source_, &DataSource::dataSetChanged, this, &DBEdit::showField)
                     << connect(source_, &DataSource::stateChanged, this, &DBEdit::showField)
                     << connect(source_, &DataSource::recordChanged, this, [this](Field* changed) {
                            if (!changed || changed == field())
                                showField();
                        });
    }
    showField();
}

// The record changed under the box: what was typed belonged to the previous state and is dropped.
void DBEdit::showField() {
    if (writing_)
        return;
    applyMaxLength();
    const Field* f = field();
    QString shown;
    guarded([&] { shown = f ? f->asString() : QString(); });
    // The same text keeps the cursor and selection where the user put them; another record's text
    // shows from its beginning, so a long one shows its start.
    if (shown != text()) {
        setText(shown);
        home(false);
    }
    setModified(false);
}

bool DBEdit::beginEdit() {
    Field* f = field();
    if (!f || f->fieldKind() == FieldKind::Calculated || isReadOnly() || !isEnabled())
        return false;
    bool editing = false;
    guarded([&] { editing = source_->edit(); });
    return editing;
}

void DBEdit::writeField() {
    if (writing_ || !isModified())
        return;
    const QString typed = text();
    bool began = false;
    bool written = false;
    {
        // While writing, the set's notifications must not replace the typed text, and the message box
        // of an error, taking the focus, must not finish the editing a second time.
        QScopedValueRollback guard(writing_, true);
        began = beginEdit();
        if (began) {
            Field* f = field();
            guarded([&] {
                f->setAsString(typed);
                written = true;
            });
        }
    }
    // A refused text stays for the user to correct; one that may not be written at all goes.
    if (written || !began)
        showField();
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isModified()) {
        showField();
        return;
    }
    if (changesText(event) && !beginEdit()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace platform
