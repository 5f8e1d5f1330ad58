#pragma once

#include "platform/data/DataPacket.h"

#include <QSqlDatabase>

class SqliteCatalog;

/// Runs one statement on a SQLite connection (the read-only one) and returns all its rows, typed by
/// the declared types of the columns they come from. Throws SqlFailure.
platform::DataPacket readSqlite(const QSqlDatabase& db, const QString& text, const QVector<QVariant>& values,
                                const SqliteCatalog& catalog);
