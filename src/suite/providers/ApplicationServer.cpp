/*
 * Looks a server name up in a fixed table of providers, three of which may write.
 */
#include "suite/providers/ApplicationServer.h"

QVector<ProviderSpec> providersOf(const QString& serverName) {
    // The match is case-sensitive: a name differing only in case gets the empty list.
    if (!serverName.isEmpty() && serverName != QLatin1String("WNmTivar.WNmTivarDmr"))
        return {};
    return {
        {QStringLiteral("DtsPNmTivar"), QStringLiteral("NM_TIVAR")},
        {QStringLiteral("DtsPDetNmTivar"), QStringLiteral("NM_TIVAR")},
        {QStringLiteral("DtsPTemporal"), {}},
        {QStringLiteral("DtsPGnEmpre"), {}},
        {QStringLiteral("DtsPError"), {}},
        {QStringLiteral("DtsPGnUempr"), {}},
        {QStringLiteral("DtsPConsulta"), {}},
        {QStringLiteral("DtsPGnNotas"), QStringLiteral("GN_NOTAS")},
    };
}
