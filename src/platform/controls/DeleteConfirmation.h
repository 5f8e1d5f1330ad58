#pragma once
// Platform data-aware controls: DeleteConfirmation.

#include "platform/runtime/Export.h"

#include <QString>

namespace platform {

/// Asks through the message seam whether the current record may be deleted, with `question` (empty:
/// a question that names no record); true for OK.
WX_EXPORT bool confirmRecordDeletion(const QString& question = {});
/// Asks whether what `question` names may be discarded; true for OK.
WX_EXPORT bool confirmDiscard(const QString& question);

} // namespace platform
