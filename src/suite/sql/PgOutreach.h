#pragma once
// Suite SQL layer: functions of extensions that reach out of the database, and the site's state at the
// module's open.

#include "platform/runtime/Export.h"

#include <QSqlDatabase>
#include <QStringList>
#include <optional>

/// Extensions whose functions open connections to other servers or read and write the server's files
/// (dblink, the foreign-data wrappers, adminpack). Client query text runs with the clerk's rights, so
/// a clerk who may call one of them writes past the read-only transaction or reads another company's
/// rows through a connection of another login.
WX_EXPORT const QStringList& outreachExtensions();

/// The functions of the installed outreach extensions that `role` may execute, each as the server
/// names it ("dblink_exec(text)"), in name order. Throws std::runtime_error with the driver's text.
WX_EXPORT QStringList outreachFunctions(const QSqlDatabase& db, const QString& role);

/// What the module checks of a site when it opens, read in one query.
struct PgSiteState {
    /// The layout version the database records; 1 without a table of versions; empty when the login
    /// may not read it.
    std::optional<int> layout;
    /// The outreach functions the connection's own login may execute (empty when the layout is not
    /// read).
    QStringList outreach;
};

/// Throws std::runtime_error with the driver's text.
WX_EXPORT PgSiteState pgSiteState(const QSqlDatabase& db);

/// A query that fails on what pgSiteState() would refuse: a layout other than kSiteLayoutVersion or
/// none the login may read and, with `outreach`, a function of those the connection's own login may
/// execute. It returns nothing otherwise: sent before reads in their transaction, it keeps them from
/// running on such a site.
QString siteGuard(bool outreach);
