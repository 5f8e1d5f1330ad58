#pragma once
// Suite SQL layer: PostgresServer.

#include "platform/runtime/Export.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <utility>

/// Points a QPSQL connection at the session's server setting: "host", "host:port", or several hosts
/// "h1:5432,h2:5432". Several hosts go to libpq as one multi-host connection that settles only on a
/// server that takes writes, so after a standby is promoted the next open finds the new primary.
/// `connectOptions` are Qt's connect options to add (separated by ';'). Throws platform::DatabaseError
/// for a port that is not a number.
WX_EXPORT void applyPostgresServer(QSqlDatabase& db, const QString& server, const QString& connectOptions);

/// The same setting as libpq's connection keywords: host, port where given and, for several hosts,
/// target_session_attrs=read-write. Throws as applyPostgresServer does.
WX_EXPORT QList<std::pair<QByteArray, QByteArray>> postgresServerKeywords(const QString& server);

/// How every connection of the module holds its link: a bounded login, keepalives so that a network that
/// goes silent ends the connection within about a minute (a statement waiting for its answer is then
/// told the link was lost, instead of waiting for the system's two hours), and no GSSAPI probe unless
/// the site sets PGGSSENCMODE (it costs a round trip at every login where a Kerberos ticket is held).
WX_EXPORT QList<std::pair<QByteArray, QByteArray>> postgresLinkKeywords();
