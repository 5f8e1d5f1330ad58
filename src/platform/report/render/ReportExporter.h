#pragma once
// Report engine, renderers: ReportExporter.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Export.h"

#include <QString>

namespace report {

/// A way out of a prepared report into a file of one format. Every export, from the preview or in
/// batch, goes through one made by createExporter (ExporterFactory.h), so a new format is one class
/// and one case there.
class WX_EXPORT ReportExporter {
public:
    virtual ~ReportExporter();

    /// Exports all pages to `path`. `progress` is called before each page with the pages done so far
    /// and once with the page count at the end; returning false cancels and leaves no file behind (the
    /// result is then false). Throws platform::Error when the file cannot be written.
    virtual bool exportTo(const PreparedReport& report, const QString& path,
                          const ProgressFn& progress = {}) const = 0;
};

} // namespace report
