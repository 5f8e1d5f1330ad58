#pragma once
// Report module: ChainReport.

#include <QString>

/// Title of the chain report, as the chain window's report commands set it; it ends with a blank.
inline QString chainReportTitle() {
    return QStringLiteral("Nómina - Reporte Cadena de Traslados ");
}

/// Where the chain report's template is compiled into the module.
inline QString chainReportTemplatePath() {
    return QStringLiteral(":/report/CadenaTraslados.xml");
}
