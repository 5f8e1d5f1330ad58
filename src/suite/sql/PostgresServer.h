#pragma once
// Suite SQL layer: PostgresServer.

#include "platform/runtime/Export.h"

#include <QSqlDatabase>
#include <QString>

/// Points a QPSQL connection at the session's server setting: "host", "host:port", or several hosts
/// "h1:5432,h2:5432". Several hosts go to libpq as one multi-host connection that settles only on a
/// server that takes writes, so after a standby is promoted the next open finds the new primary.
/// `connectOptions` are Qt's connect options to add (separated by ';'). Throws platform::DatabaseError
/// for a port that is not a number.
WX_EXPORT void applyPostgresServer(QSqlDatabase& db, const QString& server, const QString& connectOptions);

struct SessionValues;

/// Adds the QPSQL connection `name` for the session (server setting, database, login) and opens it;
/// Qt keeps no copy of the password once it is open. Returns it open or closed (lastError() says why).
WX_EXPORT QSqlDatabase connectPostgres(const QString& name, const SessionValues& session,
                                       const QString& connectOptions);
