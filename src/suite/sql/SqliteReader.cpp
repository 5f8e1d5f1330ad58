/*
 * Runs one statement under the read guard and turns its result into a typed packet. The statement
 * is prepared, checked to be a plain query, bound and executed; the column types are then settled
 * once, before the first row is converted. Rows pass through a budget built from the guard's
 * bounds as they are collected. Errors of the prepare, the execution and the stepping all go
 * through failed(), which asks the guard first what stopped the statement.
 */
#include "suite/sql/SqliteReader.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/SqliteCatalog.h"
#include "suite/sql/SqliteReadGuard.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <memory>
#include <sqlite3.h>

using platform::ColumnInfo;
using platform::FieldType;

namespace {

// sqlite3_column_type of the first row, which the driver reports as the field's type id.
FieldType fromStorageClass(int storage) {
    // SQLite's codes 3 (text) and 5 (NULL) share the default, so a computed column whose first
    // value is NULL is typed as a string.
    switch (storage) {
    case 1:
        return FieldType::Integer;
    case 2:
        return FieldType::Float;
    case 4:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

ColumnInfo columnOf(const QSqlField& field, const SqliteCatalog& catalog) {
    // Looks by table and column first, then by column name alone, and falls back on the first
    // row's storage class when neither gives a type.
    QString declared =
        field.tableName().isEmpty() ? QString() : catalog.declaredType(field.tableName(), field.name());
    if (declared.isEmpty())
        declared = catalog.declaredTypeOf(field.name());
    if (!declared.isEmpty())
        return SqlDialect::fromDeclaredType(field.name(), declared);
    return {field.name(), fromStorageClass(field.typeID()), 0};
}

sqlite3_stmt* statementOf(const QSqlQuery& q) {
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    // The handle is read as a raw pointer below, so its type name must match exactly first.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

// What stopped a statement: a bound, the guard's refusal, or the engine's own error.
[[noreturn]] void failed(const QSqlQuery& q, const SqliteReadGuard& guard) {
    if (guard.refused())
        throw SqlFailure(notAQuery(QStringLiteral("QSQLITE")));
    if (guard.timedOut())
        boundExceeded(guard.bounds().timeExceeded());
    // The low byte of an extended SQLite code is its primary code: 517 & 0xff = 5, SQLITE_BUSY.
    const int code = q.lastError().nativeErrorCode().toInt() & 0xff;
    if (code == SQLITE_TOOBIG || code == SQLITE_NOMEM)
        boundExceeded(guard.bounds().memoryExceeded());
    throw SqlFailure(q.lastError());
}

} // namespace

platform::DataPacket readSqlite(const QSqlDatabase& db, const QString& text, const QVector<QVariant>& values,
                                const SqliteCatalog& catalog, SqliteReadGuard& guard) {
    guard.start();
    // Restores the heap limit on every way out, exceptions included. Declared before the query, it
    // is destroyed after it, so the statement is gone by then.
    const std::unique_ptr<SqliteReadGuard, void (*)(SqliteReadGuard*)> finish(
        &guard, [](SqliteReadGuard* g) { g->finish(); });
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(text))
        failed(q, guard);
    if (!SqliteReadGuard::isPlainQuery(statementOf(q)))
        throw SqlFailure(notAQuery(QStringLiteral("QSQLITE")));
    for (const QVariant& v : values)
        q.addBindValue(boundValue(v));
    if (!q.exec())
        failed(q, guard);
    // The driver steps to the first row on exec, so the storage classes of a computed column are known.
    platform::DataPacket packet;
    ResultBudget budget(guard.bounds());
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        packet.columns << columnOf(record.field(i), catalog);
    while (q.next()) {
        QVector<QVariant> row(packet.columns.size());
        for (int i = 0; i < packet.columns.size(); ++i)
            row[i] = toFieldValue(q.value(i), packet.columns.at(i).type);
        budget.add(row);
        packet.rows.push_back(std::move(row));
    }
    // next() returns false at the end of the rows and on an error alike; without this check a
    // stopped statement would pass for a short result.
    if (q.lastError().isValid())
        failed(q, guard);
    return packet;
}
