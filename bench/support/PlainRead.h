#pragma once
// The plain read the module's own readers are measured against.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

namespace bench {

/// Every row of `query` read forward-only, each value copied out: what no reading of it can beat.
std::vector<QVector<QVariant>> readPlainly(QSqlDatabase& db, const QString& query);

} // namespace bench
