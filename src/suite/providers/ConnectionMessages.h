#pragma once
// Suite provider level: ConnectionMessages.

#include <QString>

/// What a person reads when the database went away in the middle of an operation.
QString connectionLostMessage();
