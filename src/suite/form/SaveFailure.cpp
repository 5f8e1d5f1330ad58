/*
 * Turns the exception that stopped a save into the Spanish sentence the clerk reads.
 * saveFailureText tries the types by dynamic_cast, derived ones before their bases, and hands the
 * plain update conflicts to conflictText, which words them by reason. The shared tail about kept
 * changes is appended except for a busy workstation and a changed row.
 */
#include "suite/form/SaveFailure.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/ConnectionMessages.h"

using platform::UpdateConflictError;

namespace {

const QString kept = QStringLiteral(" Sus cambios se conservan en la pantalla.");

QString conflictText(const UpdateConflictError& error) {
    switch (error.reason()) {
    case UpdateConflictError::Reason::RowChanged:
        return QStringLiteral(
            "Otra estación de trabajo modificó el registro después de que usted lo leyó; no se "
            "grabó nada para no sobrescribir sus cambios. Refresque los datos y repita la "
            "modificación.");
    case UpdateConflictError::Reason::RowDeleted:
        return QStringLiteral(
                   "Otra estación de trabajo borró el registro después de que usted lo leyó; no se "
                   "grabó nada.") +
               kept;
    // Leaves the switch for the return below, which also serves a reason that no case names.
    case UpdateConflictError::Reason::KeyTaken:
        break;
    }
    return QStringLiteral(
               "Otra estación de trabajo ya grabó un registro con la misma llave; no se grabó nada "
               "(%1).")
               .arg(error.message()) +
           kept;
}

} // namespace

QString saveFailureText(const std::exception& error) {
    // MasterRowRefused is itself an UpdateConflictError: tested after it, its own message would
    // give way to the wording of conflictText.
    if (const auto* refused = dynamic_cast<const MasterRowRefused*>(&error))
        return refused->message() + kept;
    if (const auto* busy = dynamic_cast<const WorkstationBusyError*>(&error))
        return busy->message();
    if (const auto* conflict = dynamic_cast<const UpdateConflictError*>(&error))
        return conflictText(*conflict);
    // These say themselves what was stored and what was not.
    if (dynamic_cast<const SaveOutcomeUnknown*>(&error) || dynamic_cast<const EarlierSaveLanded*>(&error))
        return static_cast<const platform::Error&>(error).message() + kept;
    // Has to stay below the SaveOutcomeUnknown test: that type derives from ConnectionLostError,
    // and here the clerk would read that nothing was stored although the commit may have landed.
    if (const auto* lost = dynamic_cast<const platform::ConnectionLostError*>(&error))
        return QStringLiteral("Se perdió la conexión con el servidor y no se grabaron los cambios: %1")
                   .arg(lost->message()) +
               kept + QStringLiteral(" Intente grabar de nuevo.");
    if (const auto* platformError = dynamic_cast<const platform::Error*>(&error))
        return QStringLiteral("No se grabaron los cambios: %1").arg(platformError->message()) + kept;
    return QStringLiteral("No se grabaron los cambios: %1").arg(QString::fromLocal8Bit(error.what())) + kept;
}
