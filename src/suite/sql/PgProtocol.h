#pragma once
// suite/sql: what the reader and the writer share of libpq's extended protocol.

#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QSqlError>
#include <QVariant>
#include <QVector>
#include <libpq-fe.h>
#include <memory>

struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

/// The server's refusal in `result` (its SQLSTATE as the native code), or the link's error.
QSqlError pgError(PGconn* conn, const PGresult* result);
[[noreturn]] void pgFail(PGconn* conn, const PGresult* result);

/// Throws SqlFailure for a text value with a NUL character, which a text parameter cannot carry:
/// sending it would cut the value short. Called before anything is queued.
void pgRequireSendable(const QVector<QVariant>& values);
/// Whether a value goes as SQL NULL, the same on every path: Qt's drivers send a null text, bytes, date
/// or date-time as NULL.
bool isSqlNull(const QVariant& v);
/// Queues one statement with its values bound as text parameters ($1, $2, ...; a null as SQL NULL).
bool pgSend(PGconn* conn, const QByteArray& text, const QVector<QVariant>& values);
/// Runs one statement and waits for its result (null when the link failed before any came).
PgResult pgExec(PGconn* conn, const QByteArray& text, const QVector<QVariant>& values);

/// The client types of a result's columns.
QVector<platform::ColumnInfo> pgColumns(const PGresult* result);
/// One value of a result in the client form of `type` (a bytea in either output form).
QVariant pgValue(const PGresult* result, int row, int column, platform::FieldType type);
