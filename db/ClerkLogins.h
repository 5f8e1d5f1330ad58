#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace site {

/// What `clerk NAME --companies 1,2 [--revoke]` asks for.
struct ClerkRequest {
    QString name;
    QList<int> companies;
    bool revoke = false;
    /// Needed for a new login on PostgreSQL; an existing login keeps its password when empty.
    QString password;
};

/// The user code's companies before and after a change, in order.
struct ClerkCompanies {
    QList<int> before;
    QList<int> after;
};

/// Leaves the clerk's user code with exactly the companies asked for (rows of GN_UEMPR, the code in
/// upper case), or takes the listed ones away; on PostgreSQL also creates or updates the clerk's login,
/// a member of the clerks' group, without settings of its own. The password reaches the server only as
/// a SCRAM verifier. One transaction; throws site::SetupError.
ClerkCompanies setClerk(QSqlDatabase& db, const ClerkRequest& request);

} // namespace site
