#include "report/ReportDataSet.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

ReportDataSet::ReportDataSet(const QString& componentName, const QString& userName, QObject* parent)
    : QObject(parent)
    , report::DataSource(userName) {
    setObjectName(componentName);
}

void ReportDataSet::setFieldAliases(const QStringList& aliases) {
    aliases_ = aliases;
    for (const QString& alias : aliases)
        setAlias(alias, alias);
}

bool ReportDataSet::open() const {
    return dataSet_ != nullptr && dataSet_->active();
}

void ReportDataSet::first() {
    if (open())
        dataSet_->first();
}

void ReportDataSet::next() {
    if (open())
        dataSet_->next();
}

bool ReportDataSet::eof() const {
    return !open() || dataSet_->eof();
}

bool ReportDataSet::isEmpty() const {
    return !open() || dataSet_->isEmpty();
}

int ReportDataSet::fieldIndex(const QString& field) const {
    if (dataSet_ == nullptr)
        return -1;
    const platform::Field* found = dataSet_->findField(field);
    return found == nullptr ? -1 : found->index();
}

QVariant ReportDataSet::valueAt(int index) const {
    return dataSet_->field(index)->value();
}
