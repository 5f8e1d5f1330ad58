#pragma once
// Suite SQL layer: ConnectionMessages.

#include <QSqlError>
#include <QString>

/// What a person reads when the database went away in the middle of an operation.
QString connectionLostMessage();

/// What a person reads when a save waited too long for another workstation's.
QString busyMessage();

/// What a person reads when the database refused a statement: the server's own words.
QString refusalMessage(const QSqlError& error);

#include "platform/runtime/Errors.h"

/// A wait for another workstation's save that ran past its bound (SQLite's busy timeout, PostgreSQL's
/// lock timeout): nothing was written, and trying again in a moment succeeds.
class WorkstationBusyError : public platform::DatabaseError {
public:
    using DatabaseError::DatabaseError;
};
