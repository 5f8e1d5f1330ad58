#pragma once
// Report engine, templates: TemplateReader.

#include "platform/report/template/ReportTemplate.h"
#include "platform/runtime/Export.h"

#include <QByteArray>
#include <QString>

namespace report {

/// Reads report templates in the engine's XML format (docs/report-template.md). Reading is strict:
/// an unknown element or attribute, a bad value or a dangling band reference raises
/// platform::ParseError whose place names the source, line and column, and the object when known.
class WX_EXPORT TemplateReader {
public:
    /// Template from a file or a Qt resource path (":/..."); a missing file raises platform::Error.
    static ReportTemplate readFile(const QString& path);
    /// Template from bytes; `sourceName` only goes into error places.
    static ReportTemplate read(const QByteArray& xml, const QString& sourceName = {});
};

} // namespace report
