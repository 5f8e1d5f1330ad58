#pragma once

#include "support/TestDatabase.h"

#include <QStringList>

namespace testsupport {

/// A fresh test database with the demo data, where the given users (besides the demo's own) may use
/// every company: what a session needs for the chain window to open.
class DemoTestDatabase : public TestDatabase {
public:
    explicit DemoTestDatabase(const QStringList& users = {});
    /// Lets `user` use every company of GN_EMPRE.
    void allow(const QString& user) const;
};

} // namespace testsupport
