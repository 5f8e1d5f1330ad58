#pragma once
// Suite SQL layer: SqliteReader.

#include "platform/data/DataPacket.h"

#include <QSqlDatabase>

class SqliteCatalog;
class SqliteReadGuard;

/// Runs one statement on the read-only SQLite connection that `guard` watches and returns all its rows,
/// typed by the declared types of the columns they come from. A statement that is not a plain query
/// fails with the native code "WX001" before it runs; one past a bound with "WX002". Throws SqlFailure.
platform::DataPacket readSqlite(const QSqlDatabase& db, const QString& text, const QVector<QVariant>& values,
                                const SqliteCatalog& catalog, SqliteReadGuard& guard);
