#pragma once
// Platform data-set layer: DataSource.

#include "platform/runtime/Export.h"

#include <QObject>
#include <QPointer>

#include "platform/data/DataSet.h"

namespace platform {

class DataSet;
class Field;

/// What controls bind to: it forwards a data set's notifications as signals. Slots connected to it must
/// not let exceptions out (enter them through platform::guarded).
class WX_EXPORT DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr, DataSet* dataSet = nullptr);
    ~DataSource() override;

    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* dataSet);
    /// Controls put the set into edit on the first keystroke when this is on (the default).
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }
    /// Puts a browsing set into edit; returns whether it is now being edited or inserted.
    bool edit();

Q_SIGNALS:
    /// The set was opened, closed, refreshed, or moved to another row.
    void dataSetChanged();
    /// The set's state changed (browse, edit, insert, inactive).
    void stateChanged();
    /// Rows of a set that fetches in packets arrived after the ones shown, at the end.
    void rowsFetched();
    /// Rows were read again in place (DataSet::mergeRows): the rows at `removed` (view rows before,
    /// last first) left, then rows came at `inserted` (view rows after, first first); with
    /// `valuesChanged` other rows took new values. The cursor stayed on its row.
    void rowsMerged(const QList<int>& removed, const QList<int>& inserted, bool valuesChanged);
    /// A field of the current record got a new value; null when the whole record changed.
    void recordChanged(platform::Field* field);
    /// Any of the above: the data-change event of forms.
    void dataChange(platform::Field* field);

private:
    friend class DataSet;
    void notifyDataSetChanged();
    void notifyStateChanged();
    void notifyRecordChanged(Field* field);
    void notifyRowsFetched();
    void notifyRowsMerged(const QList<int>& removed, const QList<int>& inserted, bool valuesChanged);

    QPointer<DataSet> dataSet_;
    bool autoEdit_ = true;
};

} // namespace platform
