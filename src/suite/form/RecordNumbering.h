#pragma once
// Suite master form: NumberScope, NumberQuery.

#include "platform/data/FieldType.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <utility>

class SClientDataSet;
namespace platform {
class DataSet;
class Field;
struct Delta;
} // namespace platform

/// A column that selects the rows a number counts among (the company, the chain), with its value.
struct NumberScope {
    QString column;
    QVariant value;
    platform::FieldType type = platform::FieldType::Integer;
};

/// One more than the largest `column` of `table` among the rows of the scope (each scope column equal
/// to its value, bound as a parameter); 1 when there is none. Runs on `lookup`, which is left closed.
/// Raises platform::DatabaseError for a name that is not an identifier, when the largest number is
/// already the column's limit, and the provider's errors.
int nextFreeNumber(SClientDataSet& lookup, const QString& table, const QString& column,
                   const QList<NumberScope>& scope);

/// The number after `largest`, counted in 64 bits; raises platform::DatabaseError, saying that the
/// numbering of `table` is at its limit, where that number does not fit the column.
int numberAfter(qint64 largest, const QString& table);
/// What the clerk is told when the numbering of `table` has reached the column's limit.
QString numberingLimitMessage(const QString& table);

/// A statement for a save's transaction, its values in the order of its "?" marks.
struct NumberQuery {
    QString text;
    QVector<QVariant> values;
};
/// The largest `column` of `table` in the scope, as one row (null when none).
NumberQuery largestNumberQuery(const QString& table, const QString& column, const QList<NumberScope>& scope);
/// Those of `wanted` that some row of the scope already has in `column`.
NumberQuery takenNumbersQuery(const QString& table, const QString& column, const QList<NumberScope>& scope,
                              const QList<int>& wanted);

/// One row: the largest `column` of the scope (null when none), and 1 when some row of the scope already
/// has one of `wanted` in `column`, else 0.
NumberQuery numbersInUseQuery(const QString& table, const QString& column, const QList<NumberScope>& scope,
                              const QList<int>& wanted);

/// One row: how many rows of `table` the scope holds.
NumberQuery rowsInScopeQuery(const QString& table, const QList<NumberScope>& scope);

/// Visible rows of a data set that are inserted and not yet saved, in row order.
QList<int> unsavedInsertedRows(platform::DataSet& dataSet);
/// `rows` of `dataSet` grouped by the value each holds in `link` (the master row they hang on), groups in
/// the order of their first row; one group under a null value when `link` is null.
QList<std::pair<QVariant, QList<int>>> rowsByValue(platform::DataSet& dataSet, const QList<int>& rows,
                                                   const platform::Field* link);
/// For each row of `delta` (the set's), the visible row it inserts; -1 for the others.
QList<int> insertedRowsOf(platform::DataSet& dataSet, const platform::Delta& delta);
