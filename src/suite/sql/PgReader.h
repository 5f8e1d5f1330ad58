#pragma once

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"

#include <QSqlDatabase>

struct pg_conn;

/// libpq's connection behind a QPSQL connection, or null.
WX_EXPORT pg_conn* pgConnectionOf(const QSqlDatabase& db);

/// Runs one statement read-only on a PostgreSQL connection and returns all its rows.
///
/// The statement goes through libpq's extended protocol, which takes exactly one statement: Qt's
/// driver prepares through a plain "PREPARE ... AS <text>" query, in which a text such as
/// "SELECT 1; COMMIT; DELETE ..." would run its extra statements. It is pipelined between the start of a
/// read-only transaction and its rollback (which also undoes any SET the text made), so a lookup costs
/// one round trip. Inside a write transaction (`insideWrite`) it runs between a savepoint and the rollback to
/// it instead, so it neither ends that transaction nor leaves anything in it. A statement that returns no
/// rows fails with the native code "WX001". Throws SqlFailure.
platform::DataPacket readPostgres(const QSqlDatabase& db, const QString& beginReadOnly, const QString& text,
                                  const QVector<QVariant>& values, bool insideWrite);
