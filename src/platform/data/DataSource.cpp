/*
 * Turns a data set's notifications into Qt signals for bound controls, and lets a control ask for
 * editing. Attaching and detaching follow the pointer, so switching sets also re-announces data
 * and state.
 */
#include "platform/data/DataSource.h"

#include "platform/data/DataSet.h"

namespace platform {

DataSource::DataSource(QObject* parent, DataSet* dataSet)
    : QObject(parent) {
    setDataSet(dataSet);
}

DataSource::~DataSource() {
    if (dataSet_)
        dataSet_->detach(this);
}

void DataSource::setDataSet(DataSet* dataSet) {
    if (dataSet_ == dataSet)
        return;
    // Must run before the pointer is overwritten, or the old set would keep this source
    // registered.
    if (dataSet_)
        dataSet_->detach(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->attach(this);
    notifyDataSetChanged();
    notifyStateChanged();
}

bool DataSource::edit() {
    if (!dataSet_ || !dataSet_->active())
        return false;
    // With autoEdit_ off, a browsing set stays in Browse and the result is false; one already in
    // Insert gives true.
    if (dataSet_->state() == DataSetState::Browse && autoEdit_)
        dataSet_->edit();
    return dataSet_->editing();
}

void DataSource::notifyDataSetChanged() {
    Q_EMIT dataSetChanged();
    // Null means no single field, so listeners to dataChange alone also hear of whole-set changes.
    Q_EMIT dataChange(nullptr);
}

void DataSource::notifyRowsFetched() {
    Q_EMIT rowsFetched();
}

void DataSource::notifyRowsMerged(const QList<int>& removed, const QList<int>& inserted, bool valuesChanged) {
    Q_EMIT rowsMerged(removed, inserted, valuesChanged);
}

void DataSource::notifyStateChanged() {
    Q_EMIT stateChanged();
}

void DataSource::notifyRecordChanged(Field* field) {
    Q_EMIT recordChanged(field);
    Q_EMIT dataChange(field);
}

} // namespace platform
