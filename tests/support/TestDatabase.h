#pragma once

#include "ScratchDatabase.h"
#include "suite/session/SessionValues.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace testsupport {

/// The session values that reach the suite's connection: protocol, server, alias, user, password.
using TestSession = SessionValues;

/// A fresh database on the back-end that WX_TEST_BACKEND names ("sqlite" by default), with the schema
/// unless told otherwise: a file in a temporary folder, or a new database in the test cluster. Dropped on
/// destruction. A missing cluster is a failure, never a skip.
class TestDatabase {
public:
    explicit TestDatabase(bool withSchema = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    /// The session the module logs in with: the cluster's test login, unless a subclass logs in as
    /// someone else.
    const TestSession& session() const { return session_; }
    bool isPostgres() const { return scratch_.isPostgres(); }

    /// A plain Qt connection of its own for seeding rows and reading them back.
    QSqlDatabase sql() const { return scratch_.sql(); }
    /// Runs one statement on that connection; fails the test on error.
    void exec(const QString& statement) const;
    /// First column of the first row of a query, or a null variant.
    QVariant scalar(const QString& query) const;
    /// Every row of a query, each its values joined with "|", to compare whole tables.
    QStringList rows(const QString& query) const;

    /// Which back-end this test binary runs on.
    static QString backend();

protected:
    /// Makes session() log in as `login` from now on.
    void logInAs(const TestSession& login) { session_ = login; }
    /// The session of the scratch database's own login.
    const TestSession& ownerSession() const { return scratch_.session(); }

private:
    fixtures::ScratchDatabase scratch_;
    TestSession session_;
};

/// A plain PostgreSQL connection named `connectionName` logged in as `login`, open; fails the test
/// when it does not open.
QSqlDatabase connectAs(const TestSession& login, const QString& connectionName);

} // namespace testsupport
