/*
 * Paints a prepared report page by page into a temporary PDF, appends the information dictionary,
 * and commits the file to its path as the last step. A false result means the progress callback
 * asked to stop; failures are thrown.
 */
#include "platform/report/render/PdfExporter.h"

#include "platform/report/render/PdfInfoDictionary.h"
#include "platform/report/render/RenderPageLayout.h"
#include "platform/report/render/RenderPagePainter.h"
#include "platform/report/render/RenderTargetFile.h"
#include "platform/runtime/Errors.h"

#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

[[noreturn]] void failWrite(const QString& path, const QString& reason) {
    throw platform::Error(QStringLiteral("No se pudo escribir el PDF %1: %2").arg(path, reason),
                          QStringLiteral("PDF"));
}

bool keepGoing(const ProgressFn& progress, int done, int total) {
    // Without a callback the export runs to its end.
    return !progress || progress(done, total);
}

} // namespace

PdfExporter::PdfExporter(PdfExportSettings settings)
    : settings_(std::move(settings)) {}

bool PdfExporter::exportTo(const PreparedReport& report, const QString& path,
                           const ProgressFn& progress) const {
    RenderTargetFile target(path, QStringLiteral("PDF"));
    QTemporaryFile& file = target.file();
    const int count = int(report.pages.size());
    {
        // Lives in its own block, so the writer has finished with the file before the dictionary
        // is appended.
        QPdfWriter writer(&file);
        writer.setResolution(resolution_);
        writer.setTitle(settings_.title);
        writer.setCreator(settings_.creator);
        // Set before the painter begins, because beginning opens the first page.
        if (count > 0)
            writer.setPageLayout(pageLayoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            failWrite(path, QStringLiteral("no se pudo iniciar el dibujo"));
        PagePainter pagePainter(report);
        for (int i = 0; i < count; ++i) {
            if (!keepGoing(progress, i, count)) {
                painter.end();
                return false;
            }
            const PreparedPage& page = report.pages[std::size_t(i)];
            if (i > 0) {
                // The layout goes first, as it takes effect on the page that newPage() starts.
                writer.setPageLayout(pageLayoutOf(page));
                writer.newPage();
            }
            // Millimetres to dots: 254 dpi, for example, would give 10 dots per mm.
            const double dotsPerMm = resolution_ / 25.4;
            pagePainter.paint(painter, page,
                              QRectF(0, 0, page.size.width() * dotsPerMm, page.size.height() * dotsPerMm));
        }
        painter.end();
    }
    appendPdfInfoDictionary(file, settings_);
    // The last chance to stop, before the commit.
    if (!keepGoing(progress, count, count))
        return false;
    target.commit();
    return true;
}

} // namespace report
