#include "support/TestDatabase.h"

#include "DemoDatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <stdexcept>

namespace testsupport {
namespace {

QString env(const char* name, const char* fallback = "") {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(v);
}

QSqlDatabase pgMaintenance(const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(env("WX_PG_HOST", "127.0.0.1"));
    db.setPort(env("WX_PG_PORT", "55432").toInt());
    db.setUserName(env("WX_PG_USER", "wxtest"));
    db.setPassword(env("WX_PG_PASSWORD", "wxtest-only"));
    db.setDatabaseName(env("WX_PG_DB", "wxtest"));
    if (!db.open())
        throw std::runtime_error("PostgreSQL test cluster not reachable: " +
                                 db.lastError().text().toStdString());
    return db;
}

void run(QSqlDatabase& db, const QString& statement) {
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw std::runtime_error(statement.toStdString() + ": " + q.lastError().text().toStdString());
}

} // namespace

QString TestDatabase::backend() {
    return env("WX_TEST_BACKEND", "sqlite");
}

TestDatabase::TestDatabase(bool withSchema) {
    static QAtomicInt counter;
    connectionName_ = QStringLiteral("testdb-%1").arg(counter.fetchAndAddRelaxed(1));
    if (backend() == QLatin1String("postgresql")) {
        pgDatabase_ = QStringLiteral("wxt_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        {
            QSqlDatabase m = pgMaintenance(connectionName_ + QStringLiteral("-m"));
            run(m, QStringLiteral("CREATE DATABASE ") + pgDatabase_);
            m.close();
        }
        QSqlDatabase::removeDatabase(connectionName_ + QStringLiteral("-m"));
        session_ = {QStringLiteral("postgresql"),
                    env("WX_PG_HOST", "127.0.0.1") + QLatin1Char(':') + env("WX_PG_PORT", "55432"),
                    pgDatabase_, env("WX_PG_USER", "wxtest"), env("WX_PG_PASSWORD", "wxtest-only")};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        db.setHostName(env("WX_PG_HOST", "127.0.0.1"));
        db.setPort(env("WX_PG_PORT", "55432").toInt());
        db.setUserName(session_.user);
        db.setPassword(session_.password);
        db.setDatabaseName(pgDatabase_);
        if (!db.open())
            throw std::runtime_error("cannot open test database: " + db.lastError().text().toStdString());
    } else {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            throw std::runtime_error("cannot create a temporary folder");
        session_ = {QStringLiteral("sqlite"), dir_->filePath(QStringLiteral("wendax.db")), QString(),
                    QStringLiteral("wxtest"), QString()};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(session_.server);
        if (!db.open())
            throw std::runtime_error("cannot open test database: " + db.lastError().text().toStdString());
    }
    if (withSchema) {
        QSqlDatabase db = sql();
        demo::createSchema(db);
    }
}

TestDatabase::~TestDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    if (!pgDatabase_.isEmpty()) {
        try {
            QSqlDatabase m = pgMaintenance(connectionName_ + QStringLiteral("-d"));
            run(m,
                QStringLiteral("DROP DATABASE IF EXISTS ") + pgDatabase_ + QStringLiteral(" WITH (FORCE)"));
            m.close();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        QSqlDatabase::removeDatabase(connectionName_ + QStringLiteral("-d"));
    }
}

QSqlDatabase TestDatabase::sql() const {
    return QSqlDatabase::database(connectionName_);
}

void TestDatabase::exec(const QString& statement) const {
    QSqlQuery q(sql());
    ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant TestDatabase::scalar(const QString& query) const {
    QSqlQuery q(sql());
    if (!q.exec(query)) {
        ADD_FAILURE() << query.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

} // namespace testsupport
