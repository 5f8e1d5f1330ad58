/*
 * Composes the text of what() as "where: message", or the message alone without a place, while
 * keeping both parts separately for the error display.
 */
#include "platform/runtime/Errors.h"

namespace platform {

Error::Error(const QString& message, const QString& where)
    : std::runtime_error((where.isEmpty() ? message : where + QStringLiteral(": ") + message).toStdString())
    , message_(message)
    , where_(where) {}

UpdateConflictError::UpdateConflictError(Reason reason, const QString& message, const QString& where)
    : DatabaseError(message, where)
    , reason_(reason) {}

Abort::Abort()
    : Error(QStringLiteral("Operación cancelada")) {}

} // namespace platform
