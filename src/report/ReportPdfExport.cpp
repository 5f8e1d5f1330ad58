/*
 * Binds the caller's PDF settings by reference, so both sides see each change.
 */
#include "report/ReportPdfExport.h"

ReportPdfExport::ReportPdfExport(const QString& componentName, report::PdfExportSettings& settings,
                                 QObject* parent)
    : QObject(parent)
    , settings(settings) {
    setObjectName(componentName);
}
