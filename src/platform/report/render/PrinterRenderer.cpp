/*
 * Runs a print job on a QPrinter: the requested range is clipped to the report, and its pages go
 * one by one through a single PagePainter, whose fonts thus serve the whole job. One flag chooses
 * between each page's own paper and the printer's paper. Full-page mode, page layouts and target
 * rectangles all follow that flag and must agree on it.
 */
#include "platform/report/render/PrinterRenderer.h"

#include "platform/report/render/RenderPageLayout.h"
#include "platform/report/render/RenderPagePainter.h"
#include "platform/runtime/Errors.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace report {

PrinterRenderer::PrinterRenderer(QPrinter& printer)
    : printer_(printer) {}

bool PrinterRenderer::print(const PreparedReport& report, int fromPage, int toPage,
                            const ProgressFn& progress) {
    const int count = int(report.pages.size());
    // With 5 pages, a request for 4 to 9 prints 4 and 5; an empty report gives 1 > 0 and prints
    // nothing.
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? std::min(toPage, count) : count;
    if (first > last)
        return false;
    // In full-page mode the painter's origin is the corner of the paper, otherwise that of the
    // printable area.
    printer_.setFullPage(!usePrinterPaper_);
    // The first page's layout has to be set before the painter begins, as begin() opens that page.
    if (!usePrinterPaper_)
        printer_.setPageLayout(pageLayoutOf(report.pages[std::size_t(first - 1)]));
    QPainter painter;
    if (!painter.begin(&printer_))
        throw platform::Error(
            QStringLiteral("No se pudo iniciar la impresión en %1").arg(printer_.printerName()),
            QStringLiteral("Impresora"));
    PagePainter pagePainter(report);
    for (int number = first; number <= last; ++number) {
        if (progress && !progress(number - first, last - first + 1)) {
            printer_.abort();
            painter.end();
            return false;
        }
        const PreparedPage& page = report.pages[std::size_t(number - 1)];
        if (number > first) {
            // A new layout takes effect from the next page, so it comes before newPage().
            if (!usePrinterPaper_)
                printer_.setPageLayout(pageLayoutOf(page));
            printer_.newPage();
        }
        pagePainter.paint(painter, page, targetOf(page));
    }
    painter.end();
    if (progress)
        progress(last - first + 1, last - first + 1);
    return true;
}

QRectF PrinterRenderer::targetOf(const PreparedPage& page) const {
    // At 600 dpi a millimetre is 23.6 dots, so a page 210 mm wide takes about 4961.
    const double dotsPerMm = printer_.resolution() / 25.4;
    const QRectF natural(0, 0, page.size.width() * dotsPerMm, page.size.height() * dotsPerMm);
    if (!usePrinterPaper_)
        return natural;
    // Painter coordinates start at the printable area's corner when the printer keeps its margins.
    const QRectF area(QPointF(0, 0), printer_.pageRect(QPrinter::DevicePixel).size());
    if (natural.width() <= area.width() && natural.height() <= area.height())
        return natural;
    // Only pages too large for the area get here, so this shrinks and never enlarges.
    QRectF fitted(QPointF(0, 0), natural.size().scaled(area.size(), Qt::KeepAspectRatio));
    return fitted;
}

bool PrinterRenderer::printWithDialog(const PreparedReport& report, QWidget* parent) {
    QPrintDialog dialog(&printer_, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    // The maximum stays at 1 for an empty report, so that it is not below the minimum.
    dialog.setMinMax(1, std::max(1, int(report.pages.size())));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer_.printRange() == QPrinter::PageRange)
        return print(report, printer_.fromPage(), printer_.toPage());
    return print(report);
}

bool PrinterRenderer::pageSetup(QWidget* parent) {
    QPageSetupDialog dialog(&printer_, parent);
    dialog.setWindowTitle(QStringLiteral("Configurar página"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The choice holds for later jobs too, until setUsePrinterPaper() changes it.
    usePrinterPaper_ = true;
    return true;
}

} // namespace report
