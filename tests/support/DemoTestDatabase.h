#pragma once

#include "support/TestDatabase.h"

#include <QStringList>

namespace testsupport {

/// A fresh test database with the demo data, where the given users (besides the demo's own) may use
/// every company: what a session needs for the chain window to open. On PostgreSQL the database has
/// the site's roles and policies, and session() logs in as a clerk of its own (clerk(0)), never as the
/// cluster's superuser; sql() stays the superuser's connection, for seeding and reading back.
class DemoTestDatabase : public TestDatabase {
public:
    explicit DemoTestDatabase(const QStringList& users = {});
    /// Lets `user` use every company of GN_EMPRE.
    void allow(const QString& user) const;
    /// The session of clerk number `index`, who may use every company: on PostgreSQL a login of its own
    /// made by the set-up's clerk step, on SQLite a user code.
    TestSession clerk(int index) const;
};

} // namespace testsupport
