#include "platform/controls/DeleteConfirmation.h"

#include "platform/runtime/MessageBox.h"

namespace platform {

bool confirmRecordDeletion() {
    return messageBox(QStringLiteral("¿Borrar el registro?"), QStringLiteral("Confirmación"),
                      MessageButtons::OkCancel, MessageIcon::Question) == MessageResult::Ok;
}

} // namespace platform
