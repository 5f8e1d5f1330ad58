/*
 * Reads a SQLite schema once and then answers from memory which type a column was declared with.
 * load() fills the lookup tables from one joined query, and the lookups and widestValueBytes()
 * work on what it left, so it has to run first. Names are upper-cased both when stored and when
 * looked up, while unsized_ keeps the schema's spelling because it goes back into SQL.
 */
#include "suite/sql/SqliteCatalog.h"

#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

void SqliteCatalog::load(const QSqlDatabase& db) {
    byTableColumn_.clear();
    byColumn_.clear();
    unsized_.clear();
    widestText_ = 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT m.name, p.name, p.type FROM sqlite_master m JOIN pragma_table_info(m.name) p "
            "WHERE m.type = 'table'")))
        throw SqlFailure(q.lastError());
    while (q.next()) {
        const QString column = q.value(1).toString().toUpper();
        const QString type = q.value(2).toString();
        const platform::ColumnInfo info = SqlDialect::fromDeclaredType(column, type);
        const bool text =
            info.type == platform::FieldType::String || info.type == platform::FieldType::FixedChar;
        if (text && info.size > 0)
            widestText_ = std::max<qint64>(widestText_, info.size);
        else if (text || info.type == platform::FieldType::Blob)
            unsized_.append({q.value(0).toString(), q.value(1).toString()});
        byTableColumn_.insert(q.value(0).toString().toUpper() + QLatin1Char('.') + column, type);
        // The first table with this column sets the type; a later one that differs blanks it for
        // good. INTEGER then TEXT stores an empty type, and a further INTEGER differs from that
        // and stores it empty again.
        const auto it = byColumn_.constFind(column);
        if (it == byColumn_.constEnd())
            byColumn_.insert(column, type);
        else if (it->compare(type, Qt::CaseInsensitive) != 0)
            byColumn_.insert(column, QString());
    }
}

QString SqliteCatalog::declaredType(const QString& table, const QString& column) const {
    return byTableColumn_.value(table.toUpper() + QLatin1Char('.') + column.toUpper());
}

QString SqliteCatalog::declaredTypeOf(const QString& column) const {
    return byColumn_.value(column.toUpper());
}

qint64 SqliteCatalog::widestValueBytes(const QSqlDatabase& db) const {
    qint64 widest = widestTextBytes();
    for (const auto& [table, column] : unsized_) {
        const QString quotedTable = db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
        const QString quotedColumn = db.driver()->escapeIdentifier(column, QSqlDriver::FieldName);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // LENGTH of a text counts characters; the cast to BLOB makes it count bytes, the unit of
        // the result.
        if (!q.exec(QStringLiteral("SELECT MAX(LENGTH(CAST(%1 AS BLOB))) FROM %2")
                        .arg(quotedColumn, quotedTable)))
            throw SqlFailure(q.lastError());
        // MAX over an empty table gives one row holding NULL, which reads as 0 and leaves the
        // width as it was.
        if (q.next())
            widest = std::max(widest, q.value(0).toLongLong());
    }
    return widest;
}
