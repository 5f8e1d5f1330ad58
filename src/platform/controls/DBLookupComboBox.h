#pragma once
// Platform data-aware controls: DBLookupComboBox.

#include "platform/data/DataSource.h"
#include "platform/runtime/Export.h"

#include <QComboBox>
#include <QPointer>
#include <QString>

namespace platform {

class Field;

/// A drop-down bound to a lookup field: it lists the result values of the lookup set in that set's
/// row order, shows the current record's lookup text, and writes the key of the entry the user picks
/// into the key field of the record (auto edit). The list follows the lookup set as it changes.
class WX_EXPORT DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    ~DBLookupComboBox() override;

    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* source);
    const QString& dataField() const { return fieldName_; }
    void setDataField(const QString& fieldName);
    /// The bound lookup field; null when the set has none of that name.
    Field* field() const;

private:
    void bind();
    void refresh();
    void loadItems();
    void showCurrent();
    void pick(int index);
    QStringList currentKeys() const;

    QPointer<DataSource> source_;
    QString fieldName_;
    DataSource listSource_; // follows the lookup set
    QList<QMetaObject::Connection> connections_;
};

} // namespace platform
