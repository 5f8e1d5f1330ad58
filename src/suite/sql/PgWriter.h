#pragma once
// Suite SQL layer: PgStatement, PgOutcome.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>
#include <vector>

/// One statement of a save, with its values for the $1, $2, ... marks.
struct PgStatement {
    QString text;
    QVector<QVariant> values;
};

/// What one pipelined statement did: the rows it touched, or the server's refusal. After a refusal the
/// server skips the rest of the pipeline (`skipped`).
struct PgOutcome {
    int affected = 0;
    QString value; // the first column of its first row, as text; empty when it gave none
    std::optional<QSqlError> refusal;
    bool skipped = false;
};

/// Sends the statements on a PostgreSQL connection pipelined (libpq's pipeline mode: one round trip
/// however many), every value a bound parameter, inside whatever transaction is open there. Returns one
/// outcome per statement. Throws SqlFailure when the link fails or a value cannot be sent.
std::vector<PgOutcome> writePostgres(const QSqlDatabase& db, const std::vector<PgStatement>& statements);
