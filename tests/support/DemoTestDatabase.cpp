#include "support/DemoTestDatabase.h"

#include "DemoDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace testsupport {

DemoTestDatabase::DemoTestDatabase(const QStringList& users) {
    QSqlDatabase db = sql();
    demo::fillDemo(db);
    allow(session().user);
    for (const QString& user : users)
        allow(user);
}

void DemoTestDatabase::allow(const QString& user) const {
    QSqlQuery q(sql());
    q.prepare(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) SELECT :u, COD_EMPR FROM GN_EMPRE "
                             "WHERE NOT EXISTS (SELECT 1 FROM GN_UEMPR X WHERE UPPER(X.COD_USUA) = UPPER(:v) "
                             "AND X.COD_EMPR = GN_EMPRE.COD_EMPR)"));
    q.bindValue(QStringLiteral(":u"), user.left(8));
    q.bindValue(QStringLiteral(":v"), user.left(8));
    if (!q.exec())
        throw std::runtime_error("cannot allow the user: " + q.lastError().text().toStdString());
}

} // namespace testsupport
