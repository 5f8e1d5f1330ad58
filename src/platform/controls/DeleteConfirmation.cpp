/*
 * Puts questions about losing data to the user as OK/Cancel message boxes; any result other than
 * Ok counts as a refusal, so callers go ahead only on explicit consent.
 */
#include "platform/controls/DeleteConfirmation.h"

#include "platform/runtime/MessageBox.h"

namespace platform {

bool confirmRecordDeletion(const QString& question) {
    const QString text = question.isEmpty() ? QStringLiteral("¿Borrar el registro?") : question;
    return messageBox(text, QStringLiteral("Confirmación"), MessageButtons::OkCancel,
                      MessageIcon::Question) == MessageResult::Ok;
}

bool confirmDiscard(const QString& question) {
    return messageBox(question, QStringLiteral("Confirmación"), MessageButtons::OkCancel,
                      MessageIcon::Question) == MessageResult::Ok;
}

} // namespace platform
