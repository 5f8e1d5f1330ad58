#pragma once
// Suite SQL layer: SqliteUnicodeFunctions.

#include "platform/runtime/Export.h"

#include <QString>

class QSqlDatabase;

/// Replaces SQLite's built-in upper(), lower() and like(), which know only ASCII letters, with
/// Unicode-aware ones on an open SQLite connection, so that "ángela" finds "Ángela" and "núñez" finds
/// "Núñez" as on PostgreSQL. The functions keep the built-in names (and so the read-only connections'
/// list of allowed functions) and their behaviour otherwise: NULL in gives NULL out, LIKE ignores case
/// and takes an optional one-character ESCAPE. Throws platform::DatabaseError when the driver gives no
/// SQLite handle or the registration fails.
WX_EXPORT void registerSqliteUnicodeFunctions(const QSqlDatabase& db);

/// The LIKE match itself, ignoring case as SQLite's LIKE does: `%` any run, `_` one character, and
/// `escape` (when not null) taking the next pattern character literally.
WX_EXPORT bool sqliteLikeMatches(const QString& pattern, const QString& text, char32_t escape = 0);
