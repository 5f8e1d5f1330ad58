#include "report/ReportPdfExport.h"

ReportPdfExport::ReportPdfExport(const QString& componentName, QObject* parent)
    : QObject(parent) {
    setObjectName(componentName);
}
