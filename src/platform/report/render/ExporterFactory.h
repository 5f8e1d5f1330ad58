#pragma once
// Report engine, renderers: createExporter, exportFormatOf, extensionOf.

#include "platform/report/render/ExportSettings.h"
#include "platform/report/render/ReportExporter.h"
#include "platform/runtime/Export.h"

#include <QString>
#include <memory>

namespace report {

/// The exporter of `format`, with that format's part of `settings`.
WX_EXPORT std::unique_ptr<ReportExporter> createExporter(ExportFormat format, const ExportSettings& settings);

/// The format the extension of `path` names (in any letter case); throws platform::Error for another.
WX_EXPORT ExportFormat exportFormatOf(const QString& path);

/// The file extension of `format`, without its dot.
WX_EXPORT QString extensionOf(ExportFormat format);

} // namespace report
