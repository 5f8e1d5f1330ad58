#pragma once
// Platform runtime: Error, ConversionError, DatabaseError, ConnectionLostError, UpdateConflictError, ...

#include "platform/runtime/Export.h"

#include <QString>
#include <stdexcept>

namespace platform {

/// Base of every error the platform raises: a message for people (Spanish where a person sees it) and
/// where it came from (a component, a provider, a line of a template). Errors travel as exceptions
/// until an event guard hands them to the application's error handler.
class WX_EXPORT Error : public std::runtime_error {
public:
    explicit Error(const QString& message, const QString& where = {});
    const QString& message() const noexcept { return message_; }
    const QString& where() const noexcept { return where_; }

private:
    QString message_;
    QString where_;
};

/// A text that does not convert to the type asked for (a number, a date).
class WX_EXPORT ConversionError : public Error {
public:
    using Error::Error;
};

/// A data-set or database failure: bad state, missing field, refused query, collision on save.
class WX_EXPORT DatabaseError : public Error {
public:
    using Error::Error;
};

/// The connection to the database was lost; the next operation may open it again.
class WX_EXPORT ConnectionLostError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

/// A save that collided with another workstation's: the key is taken, or the row was changed or
/// deleted since it was read. Nothing was written.
class WX_EXPORT UpdateConflictError : public DatabaseError {
public:
    enum class Reason { KeyTaken, RowChanged, RowDeleted };
    UpdateConflictError(Reason reason, const QString& message, const QString& where = {});
    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

/// An object of the wrong class where a specific one is required.
class WX_EXPORT InvalidCastError : public Error {
public:
    using Error::Error;
};

/// A text that does not parse (a filter, an expression, a template): the message names the place.
class WX_EXPORT ParseError : public Error {
public:
    using Error::Error;
};

/// An operation the user called off (Cancel on a question): it stops with everything as it was, and
/// the event guard reports nothing.
class WX_EXPORT Abort : public Error {
public:
    Abort();
};

} // namespace platform
