/*
 * Builds the queries that find and check record numbers within a scope, and matches the inserted
 * rows of a change log with the visible rows they stand for. nextFreeNumber runs its own query on
 * a data set with named parameters; the NumberQuery functions only return text and values, for the
 * caller to run. Table and column names become part of the text and are checked first, while
 * values are bound.
 */
#include "suite/form/RecordNumbering.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/sql/SqlTextChecks.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>

namespace {

// A name cannot be bound as a parameter, so every name joined into a statement here passes this
// check before the text is complete.
void requireIdentifier(const QString& name) {
    if (!isSqlIdentifier(name))
        throw platform::DatabaseError(QStringLiteral("Nombre de columna o tabla no válido: «%1»").arg(name));
}

// " WHERE a = ... AND b = ..." over the scope's columns; `mark` gives the mark of the i-th value.
QString scopeCondition(const QList<NumberScope>& scope, const std::function<QString(int)>& mark) {
    // Scope columns A and B with "?" marks give " WHERE A = ? AND B = ?". An empty scope gives an
    // empty text, and the query then covers the whole table.
    QString text;
    for (int i = 0; i < scope.size(); ++i) {
        requireIdentifier(scope[i].column);
        text += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + scope[i].column +
                QStringLiteral(" = ") + mark(i);
    }
    return text;
}

QString maxQuery(const QString& table, const QString& column, const QList<NumberScope>& scope) {
    requireIdentifier(table);
    requireIdentifier(column);
    // The marks count from 1 (AMBITO1, AMBITO2); nextFreeNumber fills them by the same names, so
    // the two must change together.
    return QStringLiteral("SELECT MAX(%1) AS NUMERO FROM %2").arg(column, table) +
           scopeCondition(scope, [](int i) { return QStringLiteral(":AMBITO%1").arg(i + 1); });
}

NumberQuery scopedQuery(const QString& select, const QString& table, const QList<NumberScope>& scope) {
    requireIdentifier(table);
    NumberQuery q{select + QStringLiteral(" FROM ") + table +
                      scopeCondition(scope, [](int) { return QStringLiteral("?"); }),
                  {}};
    for (const NumberScope& each : scope)
        q.values << each.value;
    return q;
}

} // namespace

NumberQuery largestNumberQuery(const QString& table, const QString& column, const QList<NumberScope>& scope) {
    requireIdentifier(column);
    return scopedQuery(QStringLiteral("SELECT MAX(%1)").arg(column), table, scope);
}

NumberQuery numbersInUseQuery(const QString& table, const QString& column, const QList<NumberScope>& scope,
                              const QList<int>& wanted) {
    requireIdentifier(column);
    QStringList marks;
    QVector<QVariant> numbers;
    for (int number : wanted) {
        marks << QStringLiteral("?");
        numbers << number;
    }
    // With 7 and 8 wanted and one scope value 3, the text has IN (?,?) ahead of the WHERE, and the
    // values must run 7, 8, 3. `wanted` needs at least one number, since an empty IN list is not
    // standard SQL. Over a scope without rows both MAX results are null, the second one too.
    NumberQuery q = scopedQuery(QStringLiteral("SELECT MAX(%1), MAX(CASE WHEN %1 IN (%2) THEN 1 ELSE 0 END)")
                                    .arg(column, marks.join(QLatin1Char(','))),
                                table, scope);
    q.values = numbers + q.values; // the marks of the select list come first
    return q;
}

NumberQuery rowsInScopeQuery(const QString& table, const QList<NumberScope>& scope) {
    return scopedQuery(QStringLiteral("SELECT COUNT(*)"), table, scope);
}

NumberQuery takenNumbersQuery(const QString& table, const QString& column, const QList<NumberScope>& scope,
                              const QList<int>& wanted) {
    requireIdentifier(column);
    NumberQuery q = scopedQuery(QStringLiteral("SELECT %1").arg(column), table, scope);
    QStringList marks;
    // Here the IN list follows the scope condition, so the numbers are appended after the scope
    // values, the reverse of numbersInUseQuery.
    for (int number : wanted) {
        marks << QStringLiteral("?");
        q.values << number;
    }
    // The scope has already written the WHERE unless it is empty; then this condition has to open
    // it.
    q.text += (scope.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + column +
              QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    return q;
}

int nextFreeNumber(SClientDataSet& lookup, const QString& table, const QString& column,
                   const QList<NumberScope>& scope) {
    lookup.close();
    lookup.setCommandText(maxQuery(table, column, scope));
    for (int i = 0; i < scope.size(); ++i) {
        platform::Param& p = lookup.params().paramByName(QStringLiteral("AMBITO%1").arg(i + 1));
        p.type = scope[i].type;
        p.value = scope[i].value;
    }
    lookup.open();
    // In 64 bits: a row at the column's limit must give a refusal, not a negative number.
    const qint64 largest = lookup.isEmpty() ? 0 : lookup.field(0)->value().toLongLong();
    lookup.close();
    // A null maximum reads as 0 and a negative one is raised to 0, so numbering starts at 1: -5
    // gives 1, 41 gives 42. The number is only read, not reserved.
    return numberAfter(std::max<qint64>(largest, 0), table);
}

QString numberingLimitMessage(const QString& table) {
    return QStringLiteral("La numeración de %1 llegó a su límite (%2): no se puede numerar otro registro. "
                          "Avise al administrador de la base de datos.")
        .arg(table)
        .arg(std::numeric_limits<int>::max());
}

int numberAfter(qint64 largest, const QString& table) {
    // The test comes before the addition, so the narrowing below cannot overflow: 2147483646 still
    // gives 2147483647, which itself is refused.
    if (largest >= std::numeric_limits<int>::max())
        throw platform::DatabaseError(numberingLimitMessage(table));
    return int(largest + 1);
}

QList<int> insertedRowsOf(platform::DataSet& dataSet, const platform::Delta& delta) {
    // Holds one entry per delta column, null where the data set has no such field, so that index c
    // means the same column here and in a row's current values.
    QList<platform::Field*> fields;
    for (const platform::ColumnInfo& column : delta.columns)
        fields.append(dataSet.findField(column.name));
    const auto valuesOf = [&](int row) {
        QVector<QVariant> values;
        for (platform::Field* field : std::as_const(fields))
            values.append(field ? dataSet.valueAt(row, field) : QVariant());
        return values;
    };
    // Rows by the text of their values, so that each insert finds its row without a walk of them all.
    const auto keyOf = [&](const QVector<QVariant>& values) {
        // The separator keeps "ab", "c" apart from "a", "bc". Null and empty text still give the
        // same key, so a matching key only names candidates and the values are compared
        // afterwards.
        QString key;
        for (qsizetype c = 0; c < fields.size(); ++c)
            key += (fields[c] ? values.value(c).toString() : QString()) + QChar(0x1f);
        return key;
    };
    QHash<QString, QList<int>> rowsByKey;
    QHash<int, QVector<QVariant>> rowValues;
    // The visible rows are indexed at the first insert found, once for all inserts; a delta
    // without inserts never reads them.
    for (const platform::RowUpdate& update : delta.rows)
        if (update.kind == platform::RowUpdate::Kind::Insert) {
            for (int row = 0; row < dataSet.recordCount(); ++row) {
                rowValues.insert(row, valuesOf(row));
                rowsByKey[keyOf(rowValues[row])].append(row);
            }
            break;
        }
    QList<int> rows;
    QSet<int> taken;
    for (const platform::RowUpdate& update : delta.rows) {
        // One entry per delta row, so the result can be read by delta index; an insert with no
        // matching visible row keeps the -1.
        rows.append(-1);
        if (update.kind != platform::RowUpdate::Kind::Insert)
            continue;
        for (int row : rowsByKey.value(keyOf(update.current))) {
            // Inserts with equal values share one key. If rows 4 and 6 are identical, the first
            // insert takes 4 and the second, finding it taken, gets 6.
            if (taken.contains(row))
                continue;
            const QVector<QVariant>& values = rowValues[row];
            bool same = true;
            for (qsizetype c = 0; same && c < fields.size(); ++c)
                same = !fields[c] || values.value(c) == update.current.value(c);
            if (same) {
                taken.insert(row);
                rows.back() = row;
                break;
            }
        }
    }
    return rows;
}

QList<std::pair<QVariant, QList<int>>> rowsByValue(platform::DataSet& dataSet, const QList<int>& rows,
                                                   const platform::Field* link) {
    QList<std::pair<QVariant, QList<int>>> groups;
    for (int row : rows) {
        const QVariant value = link ? dataSet.valueAt(row, link) : QVariant();
        // A walk through the groups needs only equality of the values and keeps the order of first
        // appearance: rows 2, 5, 6 with links 10, 11, 10 give 10 with {2, 6}, then 11 with {5}.
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == value; });
        if (group == groups.end())
            groups.append({value, {row}});
        else
            group->second.append(row);
    }
    return groups;
}

QList<int> unsavedInsertedRows(platform::DataSet& dataSet) {
    QList<int> rows = insertedRowsOf(dataSet, dataSet.delta());
    // Drops updates, deletions and inserts without a visible row; the sort is needed because the
    // rest stand in the delta's order.
    rows.removeAll(-1);
    std::sort(rows.begin(), rows.end());
    return rows;
}
