#pragma once

#include <QString>
#include <QVector>

/// A provider that an application server offers: read-only when `table` is empty, else allowed to
/// write that one table.
struct ProviderSpec {
    QString name;
    QString table;
};

/// The providers of the application server with that name; the module's server
/// "WNmTivar.WNmTivarDmr" (also taken when no name is set). Empty for an unknown server.
QVector<ProviderSpec> providersOf(const QString& serverName);
