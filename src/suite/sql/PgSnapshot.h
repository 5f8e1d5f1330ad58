#pragma once
// Suite SQL layer: PostgreSQL snapshots compared.

#include "platform/runtime/Export.h"

#include <QString>

/// Whether a transaction still running, or not yet begun, in snapshot `before` had ended (committed or
/// rolled back) in snapshot `after`; both as pg_current_snapshot() gives them ("xmin:xmax:xip,..."). A
/// text that is no snapshot counts as true: the caller then reads again rather than miss a change.
WX_EXPORT bool endedBetween(const QString& before, const QString& after);
