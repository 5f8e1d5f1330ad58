#pragma once
// Suite provider level: the channel that tells a company's workstations that its chains changed.

#include "platform/runtime/Export.h"
#include "suite/sql/PgWriter.h"

#include <QString>
#include <QVariant>

/// The PostgreSQL channel of a company's chains: "wx_chains_<company>".
WX_EXPORT QString chainsChannel(const QVariant& company);

/// The statement that, sent inside a save's transaction, makes PostgreSQL tell the company's
/// workstations once it commits that its chains changed, with no data (each reads what changed under
/// its own login); a rolled-back save tells nothing. SQLite's workstations watch the file instead.
PgStatement chainsChangedNotice(const QVariant& company);
