#pragma once
// Report engine, preview: PreviewWindow.

#include "platform/report/layout/PreparedReport.h"
#include "platform/report/preview/PreviewFind.h"
#include "platform/report/render/ExportSettings.h"
#include "platform/runtime/Export.h"

#include <QDialog>
#include <functional>
#include <memory>

class QPrinter;

namespace report {

/// The report's preview: shows the prepared pages one at a time and offers printing, opening and saving a
/// prepared report, PDF and spreadsheet export (and a quick export that asks nothing), zoom, find,
/// an outline of the pages, page set-up, view tools and navigation. The pages cannot be edited: the edit
/// button is there, disabled.
///
/// Given a preparer instead of pages, the window shows itself at once with a progress bar and prepares
/// the pages on the interface thread: the preparer's progress callback keeps the window responsive and
/// returns false once the user closes the window, which stops the preparation; nothing is shown then.
/// An error the preparer throws leaves exec() (after the window has closed) to reach the caller.
class WX_EXPORT PreviewWindow : public QDialog {
    Q_OBJECT
public:
    using Preparer = std::function<PreparedReport(const ProgressFn&)>;
    /// Asks for a file name: caption, name filter, suggested path, and whether it is for saving. Empty:
    /// the user gave up.
    using FileChooser = std::function<QString(const QString&, const QString&, const QString&, bool)>;
    enum class ZoomMode { WholePage, PageWidth, Percent };

    explicit PreviewWindow(PreparedReport report, QWidget* parent = nullptr);
    explicit PreviewWindow(Preparer preparer, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    /// Runs the window modally; rethrows an error the preparer threw.
    int exec() override;

    const PreparedReport& report() const;
    bool isPreparing() const;
    /// True when the user closed the window before the pages were ready.
    bool preparationCancelled() const;

    int currentPage() const; // 0-based; -1 without pages
    void setCurrentPage(int index);

    void setZoomMode(ZoomMode mode);
    void setZoomPercent(int percent);
    ZoomMode zoomMode() const;
    /// Current zoom as a factor of the paper's true size on a 96 dpi screen.
    double zoom() const;

    /// Finds the next or previous box holding `text` (ignoring case), shows its page and highlights
    /// it; false when no box holds it.
    bool find(const QString& text, bool forward = true);
    PreviewHit currentHit() const;

    /// The settings the exports read (a copy); setPdfSettings and setXlsxSettings set one part of them.
    void setExportSettings(const ExportSettings& settings);
    void setPdfSettings(const PdfExportSettings& settings);
    void setXlsxSettings(const XlsxExportSettings& settings);
    void setFileChooser(FileChooser chooser);
    /// Where the quick export writes (a folder); by default the user's documents folder.
    void setQuickExportFolder(const QString& folder);
    QPrinter& printer();

Q_SIGNALS:
    void currentPageChanged(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public Q_SLOTS:
    void reject() override;

private:
    struct Private;

    void build();
    void buildToolBars();
    void showOutline(bool on);
    void prepare();
    void setReport(PreparedReport report);
    void refresh();
    void applyZoom();
    void stepZoom(int direction);
    void showStatus(const QString& text);
    void printReport();
    void pageSetup();
    void openReport();
    void saveReport();
    /// Exports to a file of `format`, asking for its name when `ask` (else to the quick export's).
    void exportAs(ExportFormat format, bool ask);
    void findFromBox(bool forward);
    /// The file chooser, or the system's file dialog (asking before it replaces a file when
    /// `confirmOverwrite`).
    QString chooseFile(const QString& caption, const QString& filter, const QString& suggested, bool save,
                       bool confirmOverwrite = true);
    QString suggestedName(const QString& extension) const;

    std::unique_ptr<Private> d;
};

} // namespace report
