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
