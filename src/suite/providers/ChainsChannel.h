#pragma once
// Suite provider level: the channel that tells a company's workstations that its chains changed.

#include "platform/runtime/Export.h"

#include <QString>
#include <QVariant>

class SDCOMConnection;

/// The PostgreSQL channel of a company's chains: "wx_chains_<company>".
WX_EXPORT QString chainsChannel(const QVariant& company);

/// Inside the open save transaction of `connection`: once it commits, PostgreSQL tells the company's
/// workstations that its chains changed, with no data (each reads what changed under its own login);
/// a rolled-back save tells nothing. Nothing on SQLite, whose workstations watch the file. Raises
/// platform::ConnectionLostError or platform::DatabaseError as the save's statements do.
WX_EXPORT void notifyChainsChanged(SDCOMConnection& connection, const QVariant& company);
