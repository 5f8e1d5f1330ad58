/*
 * Keeps one process-wide table of providers by server name.
 */
#include "suite/providers/ProviderRegistry.h"

#include <QHash>

namespace {
QHash<QString, QVector<ProviderSpec>>& servers() {
    // Created on the first call, so modules can register even during static initialisation.
    static QHash<QString, QVector<ProviderSpec>> registered;
    return registered;
}
} // namespace

void registerApplicationServer(const QString& serverName, const QVector<ProviderSpec>& providers) {
    servers().insert(serverName, providers);
}

QVector<ProviderSpec> providersOf(const QString& serverName) {
    return servers().value(serverName);
}
