/*
 * Ties a connection to the module's application server: the providers are registered under the
 * server's name, then the connection receives the GUID and that name. The loader passes in the
 * chain window's connection while creating the window.
 */
#include "host/ModuleServer.h"

#include "host/ModuleObjects.h"
#include "suite/providers/ProviderRegistry.h"
#include "suite/providers/SDCOMConnection.h"

void useModuleServer(SDCOMConnection& connection) {
    const QString name = QString::fromUtf16(kServerName);
    registerApplicationServer(name, {
                                        {QStringLiteral("DtsPNmTivar"), QStringLiteral("NM_TIVAR")},
                                        {QStringLiteral("DtsPDetNmTivar"), QStringLiteral("NM_TIVAR")},
                                        {QStringLiteral("DtsPTemporal"), {}},
                                        {QStringLiteral("DtsPGnEmpre"), {}},
                                        {QStringLiteral("DtsPError"), {}},
                                        {QStringLiteral("DtsPGnUempr"), {}},
                                        {QStringLiteral("DtsPConsulta"), {}},
                                        {QStringLiteral("DtsPGnNotas"), QStringLiteral("GN_NOTAS")},
                                    });
    connection.setServerGuid(QString::fromUtf16(kServerGUID));
    // This must be the name registered above, or the connection would point to a server without
    // these providers.
    connection.setServerName(name);
}
