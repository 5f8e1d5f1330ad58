/*
 * Builds a test database with the site's schema and the demo rows, then gives users their
 * companies. The constructor needs its order: schema, data, login, rights, since both clerk() and
 * allow() read the companies from GN_EMPRE. All the rows are written through sql(), the scratch
 * database's own connection, whichever login session() returns.
 */
#include "support/DemoTestDatabase.h"

#include "ClerkLogins.h"
#include "DemoDatabase.h"
#include "SiteSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace testsupport {

// The base is told to leave out its schema, because applySchema makes the tables here.
DemoTestDatabase::DemoTestDatabase(const QStringList& users)
    : TestDatabase(false) {
    QSqlDatabase db = sql();
    site::applySchema(db);
    demo::fillDemo(db);
    if (isPostgres())
        logInAs(clerk(0));
    allow(session().user);
    for (const QString& user : users)
        allow(user);
}

void DemoTestDatabase::allow(const QString& user) const {
    QSqlQuery q(sql());
    // NOT EXISTS compares codes without regard to case, so a second call for the same user adds no
    // rows.
    q.prepare(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) SELECT :u, COD_EMPR FROM GN_EMPRE "
                             "WHERE NOT EXISTS (SELECT 1 FROM GN_UEMPR X WHERE UPPER(X.COD_USUA) = UPPER(:v) "
                             "AND X.COD_EMPR = GN_EMPRE.COD_EMPR)"));
    q.bindValue(QStringLiteral(":u"), user.left(8));
    q.bindValue(QStringLiteral(":v"), user.left(8));
    if (!q.exec())
        throw std::runtime_error("cannot allow the user: " + q.lastError().text().toStdString());
}

TestSession DemoTestDatabase::clerk(int index) const {
    TestSession login = ownerSession();
    if (!isPostgres()) {
        login.user = QStringLiteral("CLERK%1").arg(index);
        allow(login.user);
        return login;
    }
    // Roles belong to the cluster: the name carries part of this database's random name.
    login.user = QStringLiteral("k%1%2").arg(index).arg(login.alias.mid(4, 6));
    login.password = QStringLiteral("clerk-only-%1").arg(login.alias);
    QList<int> companies;
    QSqlQuery q(sql());
    if (!q.exec(QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE ORDER BY COD_EMPR")))
        throw std::runtime_error(q.lastError().text().toStdString());
    while (q.next())
        companies << q.value(0).toInt();
    QSqlDatabase db = sql();
    site::setClerk(db, {login.user, companies, false, login.password});
    // Behind a pooler the clerks reach the server through it; the tests' own connections go straight.
    const QString pooler = qEnvironmentVariable("WX_PG_POOLER_PORT");
    // Only the port changes: "localhost:5433" with a pooler on 6432 becomes "localhost:6432".
    if (!pooler.isEmpty())
        login.server = login.server.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + pooler;
    return login;
}

} // namespace testsupport
