#pragma once
// Suite SQL layer: functions of extensions that reach out of the database.

#include "platform/runtime/Export.h"

#include <QSqlDatabase>
#include <QStringList>

/// Extensions whose functions open connections to other servers or read and write the server's files
/// (dblink, the foreign-data wrappers, adminpack). Client query text runs with the clerk's rights, so
/// a clerk who may call one of them writes past the read-only transaction or reads another company's
/// rows through a connection of another login.
WX_EXPORT const QStringList& outreachExtensions();

/// The functions of the installed outreach extensions that `role` (empty: the connection's own login)
/// may execute, each as the server names it ("dblink_exec(text)"), in name order. Throws
/// std::runtime_error with the driver's text.
WX_EXPORT QStringList outreachFunctions(const QSqlDatabase& db, const QString& role = {});

/// A query that fails when the connection's own login may execute one of those functions, and returns
/// nothing otherwise: sent before reads in their transaction, it keeps them from running on such a login.
QString outreachGuard();
