/*
 * Copies a query's whole result into memory as a baseline for timings.
 */
#include "PlainRead.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace bench {

std::vector<QVector<QVariant>> readPlainly(QSqlDatabase& db, const QString& query) {
    std::vector<QVector<QVariant>> values;
    QSqlQuery q(db);
    // Set before exec to take effect; it spares keeping rows already passed.
    q.setForwardOnly(true);
    q.exec(query);
    const int columns = q.record().count();
    while (q.next()) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = q.value(c);
        values.push_back(std::move(row));
    }
    return values;
}

} // namespace bench
