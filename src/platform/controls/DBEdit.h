#pragma once
// Platform data-aware controls: DBEdit.

#include "platform/runtime/Export.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

namespace platform {

class DataSource;
class Field;
class TextLimitValidator;

/// An edit box bound to a field of a data source's set. It shows the field's text and follows the
/// cursor; the first keystroke puts the set into edit (auto edit; refused when the source does not
/// allow it), and the text is written into the field when editing finishes (Enter or focus out).
/// A refused write goes to the application's error handler and the typed text stays. Esc puts the
/// field's text back.
class WX_EXPORT DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    ~DBEdit() override;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    const QString& dataField() const { return fieldName_; }
    void setDataField(const QString& fieldName);
    /// The bound field; null when the set has none of that name.
    Field* field() const;

    /// Replaces the default limit (the size of a text field): 0 means no limit. Typing stops at the
    /// limit and a paste that does not fit is refused with a message (see TextLimitValidator).
    void setMaxLength(int length);
    /// The limit in force; QLineEdit's own stays at its maximum, since it would cut a paste silently.
    int maxLength() const;

    /// Writes text typed but not yet written into the field, as losing the focus does.
    void commit() { writeField(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void bind();
    void showField();
    bool beginEdit();
    void writeField();
    void applyMaxLength();

    QPointer<DataSource> source_;
    QString fieldName_;
    int maxLength_ = -1; // -1: from the field
    TextLimitValidator* limit_;
    bool writing_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace platform
