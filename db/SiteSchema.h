#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <stdexcept>

/// The layout of a site's database and who may do what in it. On PostgreSQL the tables belong to an
/// owner role, the clerks' group role may only do what the module needs, and row-level security gives
/// each clerk the rows of the companies that GN_UEMPR gives them.
namespace site {

/// A set-up step that could not be done, in a sentence for the person who ran it.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit SetupError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

/// Runs `step`; a failure other than a SetupError becomes one that starts with `whatFailed` and says
/// the database is as it was (the step's own transaction saw to that).
void asOneStep(const QString& whatFailed, const std::function<void()>& step);

/// 1: the tables; 2: roles, grants and row-level security (nothing more on SQLite); 3: the saves'
/// tokens (GN_GRABA) and, on PostgreSQL, the bounds of a clerk's idle transaction and silent link.
inline constexpr int kLayoutVersion = 3;

/// The version the database records; 1 for tables made before versions were recorded, 0 for none.
int layoutVersion(QSqlDatabase& db);

/// Brings the database to kLayoutVersion in one transaction and records it; returns the version it
/// found. On a current database it changes nothing. Throws SetupError (nothing changed then).
int applySchema(QSqlDatabase& db);

/// The site's group roles on PostgreSQL, named after the database (roles belong to the cluster).
QString ownerRole(QSqlDatabase& db);
QString clerkGroup(QSqlDatabase& db);

/// Throws SetupError unless the connection's login may create roles (superuser or CREATEROLE), or,
/// with `superuser`, is a superuser.
void requireRoleMaker(QSqlDatabase& db, bool superuser);

/// Brings the layout up to date, then fills the demo data and gives its companies to "ADMIN" and to
/// those of `users` that fit a user code (8 characters; kept in upper case), which it returns.
/// Refuses a database that already has companies.
QStringList fillDemo(QSqlDatabase& db, const QStringList& users);

} // namespace site
