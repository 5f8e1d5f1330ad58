#include "report/ReportDataSet.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

ReportDataSet::ReportDataSet(const QString& componentName, const QString& userName, QObject* parent)
    : QObject(parent)
    , report::MemoryDataSource(userName, {}) {
    setObjectName(componentName);
}

void ReportDataSet::setFieldAliases(const QStringList& aliases) {
    aliases_ = aliases;
    for (const QString& alias : aliases)
        setAlias(alias, alias);
}

int ReportDataSet::shownCount(const platform::DataSet& dataSet) {
    if (!dataSet.active())
        return 0;
    return dataSet.recordCount() + (dataSet.insertRow() >= 0 ? 1 : 0);
}

void ReportDataSet::copyShown(platform::DataSet& dataSet, const QString& extraField,
                              const std::function<QVariant(platform::DataSet&, int row)>& extraValue) {
    showing_ = false;
    shown_ = nullptr;
    QStringList names;
    for (const platform::Field* field : dataSet.fields())
        names << field->fieldName();
    if (!extraField.isEmpty())
        names << extraField;
    reset(names);
    appendShown(dataSet, extraField.isEmpty() ? nullptr : extraValue);
}

void ReportDataSet::appendShown(platform::DataSet& dataSet,
                                const std::function<QVariant(platform::DataSet&, int row)>& extraValue) {
    const int rows = shownCount(dataSet);
    reserve(rowCount() + std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        QVariantList values;
        values.reserve(dataSet.fieldCount() + (extraValue ? 1 : 0));
        for (const platform::Field* field : dataSet.fields())
            values << dataSet.valueAt(row, field);
        if (extraValue)
            values << extraValue(dataSet, row);
        addRow(std::move(values));
    }
}

void ReportDataSet::showRowsOf(platform::DataSet& dataSet, const QString& extraField,
                               std::function<QVariant(platform::DataSet&, int row)> extraValue) {
    reset({});
    showing_ = true;
    shown_ = &dataSet;
    extraField_ = extraField;
    extraValue_ = std::move(extraValue);
    shownRow_ = 0;
}

std::size_t ReportDataSet::listedCount() const {
    if (!showing_)
        return rowCount();
    return shown_ ? std::size_t(shownCount(*shown_)) : 0;
}

void ReportDataSet::first() {
    if (!showing_)
        return MemoryDataSource::first();
    shownRow_ = 0;
}

void ReportDataSet::next() {
    if (!showing_)
        return MemoryDataSource::next();
    if (!eof())
        ++shownRow_;
}

bool ReportDataSet::eof() const {
    if (!showing_)
        return MemoryDataSource::eof();
    return std::size_t(shownRow_) >= listedCount();
}

bool ReportDataSet::isEmpty() const {
    if (!showing_)
        return MemoryDataSource::isEmpty();
    return listedCount() == 0;
}

// The data set's fields by their index, then the extra field after them.
int ReportDataSet::fieldIndex(const QString& field) const {
    if (!showing_)
        return MemoryDataSource::fieldIndex(field);
    if (!shown_)
        return -1;
    if (!extraField_.isEmpty() && field.compare(extraField_, Qt::CaseInsensitive) == 0)
        return shown_->fieldCount();
    const platform::Field* found = shown_->findField(field);
    return found ? found->index() : -1;
}

QVariant ReportDataSet::valueAt(int index) const {
    if (!showing_)
        return MemoryDataSource::valueAt(index);
    if (index == shown_->fieldCount())
        return extraValue_ ? extraValue_(*shown_, shownRow_) : QVariant();
    return shown_->valueAt(shownRow_, shown_->field(index));
}
