/*
 * Ties each export format to its exporter class and its file extension. exportFormatOf() compares
 * paths with what extensionOf() returns, so a new format has to be added to the switch, to the
 * list in that loop and to extensionOf().
 */
#include "platform/report/render/ExporterFactory.h"

#include "platform/report/render/PdfExporter.h"
#include "platform/report/render/XlsxExporter.h"
#include "platform/runtime/Errors.h"

#include <QFileInfo>

namespace report {

std::unique_ptr<ReportExporter> createExporter(ExportFormat format, const ExportSettings& settings) {
    switch (format) {
    case ExportFormat::Pdf:
        return std::make_unique<PdfExporter>(settings.pdf);
    case ExportFormat::Xlsx:
        return std::make_unique<XlsxExporter>(settings.xlsx);
    }
    // Reached only by a value outside the enumeration.
    throw platform::Error(QStringLiteral("Formato de exportación desconocido"));
}

ExportFormat exportFormatOf(const QString& path) {
    // Only the part after the last dot counts: "ventas.marzo.PDF" gives "pdf".
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const ExportFormat format : {ExportFormat::Pdf, ExportFormat::Xlsx})
        if (suffix == extensionOf(format))
            return format;
    throw platform::Error(QStringLiteral("Formato de reporte no admitido: \"%1\" (pdf o xlsx)").arg(path));
}

QString extensionOf(ExportFormat format) {
    return format == ExportFormat::Pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx");
}

} // namespace report
