#pragma once
// Platform data-aware controls: DeleteConfirmation.

namespace platform {

/// Asks through the message seam whether the current record may be deleted; true for OK.
bool confirmRecordDeletion();

} // namespace platform
