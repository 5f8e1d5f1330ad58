#include "report/ReportXlsxExport.h"

ReportXlsxExport::ReportXlsxExport(const QString& componentName, QObject* parent)
    : QObject(parent) {
    setObjectName(componentName);
}
