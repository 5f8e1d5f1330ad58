#include "suite/sql/SqliteCatalog.h"

#include "suite/sql/SqlFailure.h"

#include <QSqlQuery>
#include <QVariant>

void SqliteCatalog::load(const QSqlDatabase& db) {
    byTableColumn_.clear();
    byColumn_.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT m.name, p.name, p.type FROM sqlite_master m JOIN pragma_table_info(m.name) p "
            "WHERE m.type = 'table'")))
        throw SqlFailure(q.lastError());
    while (q.next()) {
        const QString column = q.value(1).toString().toUpper();
        const QString type = q.value(2).toString();
        byTableColumn_.insert(q.value(0).toString().toUpper() + QLatin1Char('.') + column, type);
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
