#pragma once
// Suite provider level: ConnectionMessages.

#include <QSqlError>
#include <QString>

/// What a person reads when the database went away in the middle of an operation.
QString connectionLostMessage();

/// What a person reads when the database refused a statement: the server's own words.
QString refusalMessage(const QSqlError& error);
