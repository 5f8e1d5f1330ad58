#pragma once
// Suite, provider level: which providers each application server offers. Modules register their own.

#include "platform/runtime/Export.h"

#include <QString>
#include <QVector>

/// A provider that an application server offers: read-only when `table` is empty, else allowed to
/// write that one table.
struct ProviderSpec {
    QString name;
    QString table;
};

/// Makes the providers of the server with that name known to every connection of the process; a
/// second registration of the same name replaces the first.
WX_EXPORT void registerApplicationServer(const QString& serverName, const QVector<ProviderSpec>& providers);
/// The providers of the server with that name; empty for a server nobody registered.
QVector<ProviderSpec> providersOf(const QString& serverName);
