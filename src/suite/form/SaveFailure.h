#pragma once
// Suite master form: SaveOutcomeUnknown, EarlierSaveLanded.

#include "platform/runtime/Errors.h"

#include <QString>
#include <exception>

/// The connection went away while a save's commit was on its way: the save may have landed or not.
/// The saver checks at the next save, which never stores it twice.
class SaveOutcomeUnknown : public platform::ConnectionLostError {
public:
    using ConnectionLostError::ConnectionLostError;
};

/// A save refused because an earlier one whose answer was lost did land, and the rows changed since.
class EarlierSaveLanded : public platform::DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// A save refused because the master row its detail rows hang on is gone or is not the one the clerk
/// read, or because a deleted master row still has detail rows the clerk never saw. Nothing was stored;
/// the message says what happened.
class MasterRowRefused : public platform::UpdateConflictError {
public:
    using UpdateConflictError::UpdateConflictError;
};

/// What the user reads when a save is refused: the reason in Spanish, and that nothing typed is lost.
QString saveFailureText(const std::exception& error);
