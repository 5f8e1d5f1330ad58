/*
 * Wraps a scratch database for the tests: picks the engine, creates the schema when asked, and
 * runs statements whose errors become test failures instead of exceptions.
 */
#include "support/TestDatabase.h"

#include "DemoDatabase.h"
#include "suite/sql/PostgresServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace testsupport {

QString TestDatabase::backend() {
    const QByteArray v = qgetenv("WX_TEST_BACKEND");
    return v.isEmpty() ? QStringLiteral("sqlite") : QString::fromUtf8(v);
}

// scratch_ is declared before session_, so it exists when its session is copied. The copy is what
// logInAs replaces; ownerSession() still returns the original. Only the exact value "postgresql"
// picks that engine.
TestDatabase::TestDatabase(bool withSchema)
    : scratch_(backend() == QLatin1String("postgresql") ? fixtures::ScratchDatabase::Engine::Postgres
                                                        : fixtures::ScratchDatabase::Engine::Sqlite)
    , session_(scratch_.session()) {
    if (withSchema) {
        QSqlDatabase db = sql();
        demo::createSchema(db);
    }
}

TestDatabase::~TestDatabase() {
    // An exception leaving a destructor would end the whole test program, so a failed drop is
    // recorded as a failure.
    try {
        scratch_.drop();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

void TestDatabase::exec(const QString& statement) const {
    QSqlQuery q(sql());
    // ASSERT_TRUE leaves only this method; the calling test goes on.
    ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant TestDatabase::scalar(const QString& query) const {
    QSqlQuery q(sql());
    if (!q.exec(query)) {
        ADD_FAILURE() << query.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    // A null result can mean no row or a NULL column; a failed query also returns null but has
    // been recorded above.
    return q.next() ? q.value(0) : QVariant();
}

QStringList TestDatabase::rows(const QString& query) const {
    QSqlQuery q(sql());
    // There is no return here: after a failed query next() gives false, so the list comes back
    // empty.
    if (!q.exec(query))
        ADD_FAILURE() << query.toStdString() << ": " << q.lastError().text().toStdString();
    QStringList found;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        found << values.join(QLatin1Char('|'));
    }
    return found;
}

// The connection stays registered under its name, so the caller has to let go of its handles and
// remove it. A failed open is recorded, and the handle is returned all the same.
QSqlDatabase connectAs(const TestSession& login, const QString& connectionName) {
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    applyPostgresServer(c, login.server, {});
    c.setDatabaseName(login.alias);
    c.setUserName(login.user);
    c.setPassword(login.password);
    EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
    return c;
}

} // namespace testsupport
