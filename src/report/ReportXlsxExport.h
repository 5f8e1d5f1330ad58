#pragma once
// Report module: ReportXlsxExport.

#include "platform/report/render/ExportSettings.h"

#include <QObject>

/// The report module's spreadsheet export filter: the settings the preview's and the batch export use.
class ReportXlsxExport : public QObject {
    Q_OBJECT
public:
    explicit ReportXlsxExport(const QString& componentName, QObject* parent = nullptr);

    report::XlsxExportSettings settings;
};
