#pragma once
// Report engine, renderers: PdfExporter.

#include "platform/report/layout/PreparedReport.h"
#include "platform/report/render/ExportSettings.h"
#include "platform/report/render/ReportExporter.h"
#include "platform/runtime/Export.h"

#include <QString>

namespace report {

/// Writes a prepared report as a PDF with embedded font subsets, one PDF page per prepared page, each in
/// its own paper size and orientation, with the title, author, subject and creator of its settings. The
/// permission flags stay in the settings only: a PDF carries them inside an encryption dictionary,
/// which this writer does not produce, so a reader gets all rights (see docs/decisions.md). Writes
/// through a temporary file, so the target is replaced only by a complete document.
class WX_EXPORT PdfExporter : public ReportExporter {
public:
    explicit PdfExporter(PdfExportSettings settings = {});

    const PdfExportSettings& settings() const { return settings_; }
    void setSettings(const PdfExportSettings& settings) { settings_ = settings; }
    /// Device units per inch the pages are drawn in (1200 by default).
    void setResolution(int dpi) { resolution_ = dpi; }

    bool exportTo(const PreparedReport& report, const QString& path,
                  const ProgressFn& progress = {}) const override;

private:
    PdfExportSettings settings_;
    int resolution_ = 1200;
};

} // namespace report
