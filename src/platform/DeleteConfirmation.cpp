/*
 * Asks the user to confirm a deletion; any answer but Ok counts as a refusal.
 */
#include "platform/DeleteConfirmation.h"

#include "platform/MessageBox.h"

namespace platform {

bool confirmRecordDeletion() {
    return messageBox(QStringLiteral("¿Borrar el registro?"), QStringLiteral("Confirmación"),
                      MessageButtons::OkCancel, MessageIcon::Question) == MessageResult::Ok;
}

} // namespace platform
