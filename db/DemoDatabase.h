#pragma once

#include <QSqlDatabase>
#include <QStringList>

/// Schema and sample data of the suite's database, on SQLite or PostgreSQL (chosen by the
/// connection's driver). Every function throws std::runtime_error with the driver's text on failure
/// and leaves nothing half-written: each runs in one transaction.
namespace demo {

/// Creates the tables and indexes the module uses on an empty database, at the current layout version
/// (recorded): a database for tests and benchmarks, which log in as its owner. A site's roles and rules
/// come from site::applySchema, which makes the tables itself.
void createSchema(QSqlDatabase& db);

/// Records `version` as the database's layout version (the table GN_ESQUE, made when missing).
void recordLayoutVersion(QSqlDatabase& db, int version);

/// The statements of the schema file of the connection's engine, in order, without their semicolons.
QStringList schemaStatements(const QSqlDatabase& db);

/// Adds a few companies (one of country 6, each with a logo), a few hundred employees with active and
/// inactive contracts, a few chains with lines, and the users "ADMIN" and "CLERK1"; `moreUsers` (user
/// codes, kept in upper case) get every company, as "ADMIN" does. Without `sampleUsers` only
/// `moreUsers` get companies (a site's demo: nobody else may log in to them).
void fillDemo(QSqlDatabase& db, const QStringList& moreUsers = {}, bool sampleUsers = true);

/// Adds, for benchmarks, `employees` employees with one active contract each to `company` (created if
/// missing) and `chains` chains of `linesPerChain` lines after the company's last chain.
void fillVolume(QSqlDatabase& db, int company, int chains, int linesPerChain, int employees);

} // namespace demo
