/*
 * Binds the caller's spreadsheet settings by reference and copies none of their values.
 */
#include "report/ReportXlsxExport.h"

ReportXlsxExport::ReportXlsxExport(const QString& componentName, report::XlsxExportSettings& settings,
                                   QObject* parent)
    : QObject(parent)
    , settings(settings) {
    setObjectName(componentName);
}
