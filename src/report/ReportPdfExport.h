#pragma once
// Report module: ReportPdfExport.

#include "platform/report/render/ExportSettings.h"

#include <QObject>

/// The report module's PDF export filter: the settings the preview's PDF export and the batch export use.
class ReportPdfExport : public QObject {
    Q_OBJECT
public:
    /// `settings` are the report's own (Report::exportSettings), which must outlive this filter.
    ReportPdfExport(const QString& componentName, report::PdfExportSettings& settings,
                    QObject* parent = nullptr);

    report::PdfExportSettings& settings;
};
