#pragma once
// Report module: ReportXlsxExport.

#include "platform/report/render/ExportSettings.h"

#include <QObject>

/// The report module's spreadsheet export filter: the settings the preview's and the batch export use.
class ReportXlsxExport : public QObject {
    Q_OBJECT
public:
    /// `settings` are the report's own (Report::exportSettings), which must outlive this filter.
    ReportXlsxExport(const QString& componentName, report::XlsxExportSettings& settings,
                     QObject* parent = nullptr);

    report::XlsxExportSettings& settings;
};
