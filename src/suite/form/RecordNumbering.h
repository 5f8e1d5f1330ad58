#pragma once

#include "platform/data/FieldType.h"

#include <QList>
#include <QString>
#include <QVariant>

class SClientDataSet;
namespace platform {
class DataSet;
}

/// A column that selects the rows a number counts among (the company, the chain), with its value.
struct NumberScope {
    QString column;
    QVariant value;
    platform::FieldType type = platform::FieldType::Integer;
};

/// One more than the largest `column` of `table` among the rows of the scope (each scope column equal
/// to its value, bound as a parameter); 1 when there is none. Runs on `lookup`, which is left closed.
/// Raises platform::DatabaseError for a name that is not an identifier, and the provider's errors.
int nextFreeNumber(SClientDataSet& lookup, const QString& table, const QString& column,
                   const QList<NumberScope>& scope);

/// Visible rows of a data set that are inserted and not yet saved, in row order.
QList<int> unsavedInsertedRows(platform::DataSet& dataSet);
