#pragma once
// Suite session: SessionValues.

#include <QString>

/// What the host hands over to reach the database. The password lives only in memory, for as long as
/// the connection may have to open again; it is never logged, shown or written anywhere.
struct SessionValues {
    QString protocol; // "sqlite" or "postgresql"
    QString server;   // the SQLite file, or the PostgreSQL "host:port" (or host)
    QString alias;    // the PostgreSQL database
    QString user;
    QString password;
};
