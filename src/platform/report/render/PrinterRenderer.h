#pragma once
// Report engine, renderers: PrinterRenderer.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Export.h"

class QPrinter;
class QWidget;

namespace report {

/// Prints prepared pages on a QPrinter (a CUPS printer, or a file when the printer has an output file
/// name), each page at its true size from the paper's corner, through the same page painter as the
/// preview and the PDF.
class WX_EXPORT PrinterRenderer {
public:
    /// `printer` must outlive the renderer.
    explicit PrinterRenderer(QPrinter& printer);

    /// Prints pages `fromPage` to `toPage` (1-based, inclusive; 0 and 0 mean all). `progress` is called
    /// before each page with the pages printed so far and the count to print; returning false aborts
    /// the job. Returns false when aborted or nothing was printed; throws platform::Error when the
    /// printer cannot start.
    bool print(const PreparedReport& report, int fromPage = 0, int toPage = 0,
               const ProgressFn& progress = {});

    /// Shows the print dialog (printer, copies, page range) and prints what it asks for; false when the
    /// user cancels.
    bool printWithDialog(const PreparedReport& report, QWidget* parent);

    /// Shows the page set-up dialog of the printer (paper, orientation, margins); false when cancelled.
    /// Once accepted, pages print on the chosen paper, shrunk to its printable area where they do not fit.
    bool pageSetup(QWidget* parent);
    /// Prints on the printer's own paper (as after a page set-up) instead of each page's paper.
    void setUsePrinterPaper(bool use) { usePrinterPaper_ = use; }

private:
    QRectF targetOf(const PreparedPage& page) const;

    QPrinter& printer_;
    bool usePrinterPaper_ = false;
};

} // namespace report
