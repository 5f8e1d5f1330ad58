#include "suite/sql/SqliteReader.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/SqliteCatalog.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using platform::ColumnInfo;
using platform::FieldType;

namespace {

// sqlite3_column_type of the first row, which the driver reports as the field's type id.
FieldType fromStorageClass(int storage) {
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
    QString declared =
        field.tableName().isEmpty() ? QString() : catalog.declaredType(field.tableName(), field.name());
    if (declared.isEmpty())
        declared = catalog.declaredTypeOf(field.name());
    if (!declared.isEmpty())
        return SqlDialect::fromDeclaredType(field.name(), declared);
    return {field.name(), fromStorageClass(field.typeID()), 0};
}

} // namespace

platform::DataPacket readSqlite(const QSqlDatabase& db, const QString& text, const QVector<QVariant>& values,
                                const SqliteCatalog& catalog) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(text))
        throw SqlFailure(q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw SqlFailure(q.lastError());
    if (!q.isSelect())
        throw SqlFailure(QSqlError(QStringLiteral("QSQLITE"), QStringLiteral("not a query"),
                                   QSqlError::StatementError, QStringLiteral("WX001")));
    // The driver steps to the first row on exec, so the storage classes of a computed column are known.
    platform::DataPacket packet;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        packet.columns << columnOf(record.field(i), catalog);
    while (q.next()) {
        QVector<QVariant> row(packet.columns.size());
        for (int i = 0; i < packet.columns.size(); ++i)
            row[i] = toFieldValue(q.value(i), packet.columns.at(i).type);
        packet.rows.push_back(std::move(row));
    }
    if (q.lastError().isValid())
        throw SqlFailure(q.lastError());
    return packet;
}
