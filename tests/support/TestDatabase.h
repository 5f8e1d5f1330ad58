#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

/// The session values that reach the suite's connection: protocol, server, alias, user, password.
struct TestSession {
    QString protocol; // "sqlite" or "postgresql"
    QString server;   // SQLite file, or "host:port"
    QString alias;    // PostgreSQL database
    QString user;
    QString password;
};

/// A fresh, empty database on the back-end that WX_TEST_BACKEND names ("sqlite" by default):
/// a file in a temporary folder, or a new database in the test cluster. Dropped on destruction.
/// A missing cluster is a failure, never a skip.
class TestDatabase {
public:
    explicit TestDatabase(bool withSchema = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const TestSession& session() const { return session_; }
    bool isPostgres() const { return session_.protocol == QLatin1String("postgresql"); }

    /// A plain Qt connection of its own for seeding rows and reading them back.
    QSqlDatabase sql() const;
    /// Runs one statement on that connection; fails the test on error.
    void exec(const QString& statement) const;
    /// First column of the first row of a query, or a null variant.
    QVariant scalar(const QString& query) const;

    /// Which back-end this test binary runs on.
    static QString backend();

private:
    TestSession session_;
    QString connectionName_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString pgDatabase_;
};

} // namespace testsupport
