#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

/// Small helpers of the schema, demo and site set-up code. Failures raise std::runtime_error with the
/// statement and the driver's text.
namespace sqlsteps {

[[noreturn]] void fail(const QString& what, const QSqlError& error);

bool isPostgres(const QSqlDatabase& db);

/// An identifier (a role, a database, a table) quoted by the driver, for a statement that cannot bind it.
QString quoted(const QSqlDatabase& db, const QString& identifier);

/// Runs one statement with its values bound in order.
void exec(QSqlDatabase& db, const QString& text, const QVariantList& values = {});

/// First column of the first row, or a null variant when there is no row.
QVariant scalar(QSqlDatabase& db, const QString& text, const QVariantList& values = {});

/// Commits on success; rolls back when left by an exception.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    QSqlDatabase& db_;
    bool done_ = false;
};

} // namespace sqlsteps
