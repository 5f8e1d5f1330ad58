#pragma once
// Suite SQL layer: ConnectionMessages.

#include "platform/runtime/Errors.h"
#include "platform/runtime/Export.h"

#include <QSqlError>
#include <QString>

/// What a person reads when the database went away in the middle of an operation.
QString connectionLostMessage();

/// What a person reads when a save waited too long for another workstation's.
WX_EXPORT QString busyMessage();

/// What a person reads when a save met a database that may only be read.
QString readOnlyMessage();
/// The login may not do what was asked (a right it lacks, or a company no longer given to it).
QString accessRefusedMessage();

/// What a person reads when the database could not be opened, said by the kind of failure that the
/// engine's own text (`engineText`, for the details only) gives: the server out of reach, the login
/// or password refused, no such database, no connection left, or another cause.
WX_EXPORT QString openFailedMessage(const QString& engineText);

/// What a person reads when the database refused a statement: the server's own words.
QString refusalMessage(const QSqlError& error);

/// A wait for another workstation's save that ran past its bound (SQLite's busy timeout, PostgreSQL's
/// lock timeout): nothing was written, and trying again in a moment succeeds.
class WX_EXPORT WorkstationBusyError : public platform::DatabaseError {
public:
    using DatabaseError::DatabaseError;
};
