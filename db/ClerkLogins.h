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

/// Gives the clerk's user code the companies (rows of GN_UEMPR, the code in upper case), or takes
/// them away; on PostgreSQL also creates or updates the clerk's login, a member of the clerks' group.
/// The password reaches the server only as a SCRAM verifier. One transaction; throws site::SetupError.
void setClerk(QSqlDatabase& db, const ClerkRequest& request);

} // namespace site
