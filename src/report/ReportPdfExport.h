#pragma once
// Report module: ReportPdfExport.

#include "platform/report/render/ExportSettings.h"

#include <QObject>

/// The report module's PDF export filter: the settings the preview's PDF export and the batch export use.
class ReportPdfExport : public QObject {
    Q_OBJECT
public:
    explicit ReportPdfExport(const QString& componentName, QObject* parent = nullptr);

    report::PdfExportSettings settings;
};
