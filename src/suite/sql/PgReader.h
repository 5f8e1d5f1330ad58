#pragma once
// Suite SQL layer: PgReader.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"
#include "suite/sql/QueryBounds.h"

#include <QSqlDatabase>

struct pg_conn;

/// libpq's connection behind a QPSQL connection, or null.
WX_EXPORT pg_conn* pgConnectionOf(const QSqlDatabase& db);

/// True when the text's first word (past blanks, comments and opening parentheses, as PostgreSQL reads
/// them) begins a query: SELECT, WITH, VALUES or TABLE. PREPARE, DEALLOCATE, LOAD, COPY and the other
/// commands whose effects outlive a rollback never reach the server.
bool isPostgresQueryText(const QString& text);

/// Runs one statement read-only on a PostgreSQL connection and returns all its rows.
///
/// The statement goes through libpq's extended protocol, which takes exactly one statement: Qt's
/// driver prepares through a plain "PREPARE ... AS <text>" query, in which a text such as
/// "SELECT 1; COMMIT; DELETE ..." would run its extra statements. It is pipelined between the start of a
/// read-only transaction, with the bounds' statement and lock timeouts, and its rollback (which also
/// undoes any setting the text made), followed by the release of every session advisory lock (the
/// module takes none), so a lookup costs one round trip. Rows arrive one at a time, and a result past
/// the row or memory bound is cancelled on the server. A text that is not a query fails with the native
/// code "WX001", one past a bound with "WX002". Inside a write transaction (`insideWrite`) it runs between
/// a savepoint and the rollback to it instead, so it neither ends that transaction nor leaves anything in
/// it. Throws SqlFailure.
platform::DataPacket readPostgres(const QSqlDatabase& db, const QString& beginReadOnly, const QString& text,
                                  const QVector<QVariant>& values, const QueryBounds& bounds,
                                  bool insideWrite);
