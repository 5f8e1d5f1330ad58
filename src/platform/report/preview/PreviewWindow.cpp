/*
 * Runs a dialog that shows a prepared report one page at a time and prints, saves, loads or
 * exports it. Pages come in through setReport(), called by one constructor directly and, for the
 * other, by prepare() after the window is first shown. Moves between pages, finds included, end in
 * setCurrentPage(), whose refresh() brings view, tool bars and outline in line with d->page; zoom
 * changes end in applyZoom(). A single PreviewRun is shared by preparation, the export runner and
 * the closing paths, so closing can stop either. Preparation pumps events from its progress
 * callback, so other methods can run in the middle of it.
 */
#include "platform/report/preview/PreviewWindow.h"

#include "platform/controls/ScreenFit.h"
#include "platform/report/layout/PreparedReportFile.h"
#include "platform/report/preview/PreviewExportRunner.h"
#include "platform/report/preview/PreviewPageView.h"
#include "platform/report/preview/PreviewRun.h"
#include "platform/report/preview/PreviewToolBars.h"
#include "platform/report/render/ExporterFactory.h"
#include "platform/report/render/PrinterRenderer.h"
#include "platform/runtime/EventGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace report {

namespace {

// Page sizes are in millimetres: at 96 dpi one is about 3.78 pixels, so a sheet 215.9 mm wide
// takes 816 pixels at 100 %.
constexpr double kPixelsPerMmAt100 = 96 / 25.4;

const QString kPreparedFilter = QStringLiteral("Informes preparados (*.wxp)");

} // namespace

// The page number and the hit are indexes into `report`, so they must be reset whenever the report
// is replaced; setReport() does both.
struct PreviewWindow::Private {
    PreparedReport report;
    Preparer preparer;
    PreviewRun run; // preparing or exporting, and whether the user asked it to stop
    // Set at the first show: a window hidden and shown again must not prepare twice.
    bool started = false;
    // Tells prepare() whether exec() is there to rethrow its error.
    bool inExec = false;
    // Carries an exception from prepare(), which runs inside the event loop, out to exec().
    std::exception_ptr error;

    // -1 without pages, otherwise kept between 0 and the page count less one.
    int page = -1;
    ZoomMode zoomMode = ZoomMode::Percent;
    int zoomPercent = 100;
    // The last box found; it stays set while other pages are shown, so coming back to its page
    // highlights it again.
    PreviewHit hit;
    QString lastFind;

    ExportSettings exports;
    FileChooser chooser;
    QString quickFolder;
    QPrinter printer{QPrinter::HighResolution};
    // Turned on by an accepted page set-up and kept for every later print from this window.
    bool usePrinterPaper = false;

    std::unique_ptr<PreviewToolBars> bars;
    std::unique_ptr<PreviewExportRunner> exporter;
    QScrollArea* scroll = nullptr;
    PreviewPageView* view = nullptr;
    QListWidget* outline = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;

    // Read only: a page asked for to be changed is written to the temporary file again once it leaves
    // memory, and its shared header copied onto it.
    const PreparedPage& pageAt(int index) const { return report.pages[std::size_t(index)]; }
};

PreviewWindow::PreviewWindow(PreparedReport report, QWidget* parent)
    : QDialog(parent)
    , d(std::make_unique<Private>()) {
    // The widgets must exist first, because setReport() fills the outline, the view and the tool
    // bars.
    build();
    setReport(std::move(report));
}

PreviewWindow::PreviewWindow(Preparer preparer, QWidget* parent)
    : QDialog(parent)
    , d(std::make_unique<Private>()) {
    d->preparer = std::move(preparer);
    build();
    // Only puts the empty window in order; the preparer is not called until showEvent().
    refresh();
}

// Defined here because the unique_ptr needs the complete Private to delete it.
PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::build() {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Vista previa"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    d->quickFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Comes before the layout and the export runner, which both use the two bars.
    buildToolBars();
    layout->addWidget(d->bars->files);
    layout->addWidget(d->bars->view);

    auto* body = new QHBoxLayout;
    d->outline = new QListWidget(this);
    d->outline->setObjectName(QStringLiteral("lstOutline"));
    d->outline->setToolTip(QStringLiteral("Páginas del informe"));
    d->outline->setAccessibleName(QStringLiteral("Índice de páginas"));
    d->outline->setMaximumWidth(140);
    d->outline->hide();
    // Clearing the list can report row -1, which is no page. The call is guarded because reading a
    // page can throw and the exception must not pass through Qt's signal code.
    connect(d->outline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            platform::guarded([&] { setCurrentPage(row); });
    });
    body->addWidget(d->outline);

    d->scroll = new QScrollArea(this);
    d->scroll->setObjectName(QStringLiteral("scrPages"));
    d->scroll->setBackgroundRole(QPalette::Dark);
    d->scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    d->scroll->setFocusPolicy(Qt::NoFocus); // page keys turn pages, they do not scroll
    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it.
    d->view = new PreviewPageView;
    // The page holds the focus when the window opens, so the page and zoom keys work at once; its keys
    // go to the window before the scroll area would take them for scrolling.
    d->view->setFocusPolicy(Qt::StrongFocus);
    d->view->setAccessibleName(QStringLiteral("Página del informe"));
    d->view->installEventFilter(this);
    d->scroll->setWidget(d->view);
    body->addWidget(d->scroll, 1);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 2, 6, 4);
    d->status = new QLabel(this);
    d->status->setObjectName(QStringLiteral("lblStatus"));
    d->progress = new QProgressBar(this);
    d->progress->setObjectName(QStringLiteral("prbPrepare"));
    d->progress->setToolTip(QStringLiteral("Preparando el informe; cierre la ventana para cancelar"));
    d->progress->setAccessibleName(QStringLiteral("Avance de la preparación"));
    d->progress->hide();
    bottom->addWidget(d->status, 1);
    bottom->addWidget(d->progress);
    layout->addLayout(bottom);
    // Built last, as it needs the progress bar and both tool bars. It works with the window's own
    // PreviewRun, which is how reject(), closeEvent() and Esc can stop an export.
    d->exporter = std::make_unique<PreviewExportRunner>(d->run, *d->progress,
                                                        QList<QWidget*>{d->bars->files, d->bars->view},
                                                        [this](const QString& text) { showStatus(text); });
    d->view->setFocus();
}

void PreviewWindow::buildToolBars() {
    PreviewCommands commands;
    commands.print = [this] { printReport(); };
    commands.pageSetup = [this] { pageSetup(); };
    commands.open = [this] { openReport(); };
    commands.save = [this] { saveReport(); };
    commands.exportPdf = [this] { exportAs(ExportFormat::Pdf, true); };
    commands.exportXlsx = [this] { exportAs(ExportFormat::Xlsx, true); };
    commands.quickExport = [this] { exportAs(ExportFormat::Pdf, false); };
    // Goes through reject(), so during an export the button stops the export and leaves the window
    // open.
    commands.close = [this] { reject(); };
    commands.zoomWholePage = [this] { setZoomMode(ZoomMode::WholePage); };
    commands.zoomPageWidth = [this] { setZoomMode(ZoomMode::PageWidth); };
    commands.zoomPercent = [this](int percent) { setZoomPercent(percent); };
    commands.zoomIn = [this] { stepZoom(+1); };
    commands.zoomOut = [this] { stepZoom(-1); };
    commands.findPrior = [this] { findFromBox(false); };
    commands.findNext = [this] { findFromBox(true); };
    commands.toggleOutline = [this] { showOutline(!d->outline->isVisible()); };
    // The page commands do no range checks of their own: setCurrentPage() clamps, so "prior" on
    // the first page asks for -1 and gets 0.
    commands.firstPage = [this] { setCurrentPage(0); };
    commands.priorPage = [this] { setCurrentPage(d->page - 1); };
    commands.nextPage = [this] { setCurrentPage(d->page + 1); };
    commands.lastPage = [this] { setCurrentPage(int(d->report.pages.size()) - 1); };
    commands.goToPage = [this](int page) { setCurrentPage(page); };
    d->bars = std::make_unique<PreviewToolBars>(*this, std::move(commands));
}

// Sets the button together with the list, so its checked state stays right whoever makes the
// change.
void PreviewWindow::showOutline(bool on) {
    d->outline->setVisible(on);
    d->bars->outlineButton->setChecked(on);
}

// The error is taken out of `d` before it is rethrown, so a second exec() does not throw it again.
int PreviewWindow::exec() {
    d->inExec = true;
    const int result = QDialog::exec();
    d->inExec = false;
    if (d->error)
        std::rethrow_exception(std::exchange(d->error, nullptr));
    return result;
}

void PreviewWindow::showEvent(QShowEvent* event) {
    // Its status line and the export's progress sit at the bottom: all of it stays on the screen.
    platform::fitIntoScreen(*this);
    QDialog::showEvent(event);
    // The zero timer lets the show event finish, so preparation starts from the event loop with
    // the window already up.
    if (d->preparer && !d->started) {
        d->started = true;
        QTimer::singleShot(0, this, [this] { prepare(); });
    }
    // The fit modes need the viewport's size, which may have changed since the last time zoom was
    // applied.
    applyZoom();
}

// Runs the preparer on the interface thread. It ends in one of four ways: the window was deleted
// meanwhile, the user stopped it, the preparer threw, or the pages go to setReport().
void PreviewWindow::prepare() {
    d->run.start(PreviewRun::Kind::Preparing);
    // An empty range makes the bar a busy indicator until the callback brings a total above zero.
    d->progress->setRange(0, 0);
    d->progress->show();
    showStatus(QStringLiteral("Preparando el informe…"));
    refresh();
    // Events handled during the callback may delete the window; the pointer then becomes null, and
    // neither `this` nor `d` may be touched.
    QPointer<PreviewWindow> alive(this);
    const ProgressFn progress = [this, alive](int done, int total) {
        if (!alive)
            return false;
        if (total > 0)
            d->progress->setRange(0, total);
        d->progress->setValue(done);
        // `done` counts finished pages, so 4 done is shown as page 5.
        showStatus(QStringLiteral("Preparando página %1…").arg(done + 1));
        // A click on close is handled here, inside the preparer's own call; it marks the run as
        // stopped, and the next line passes that on to the preparer.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return alive && d->run.goOn();
    };
    PreparedReport prepared;
    std::exception_ptr error;
    try {
        prepared = d->preparer(progress);
    } catch (...) {
        // Kept rather than handled here, because whether the window still exists and whether the
        // user stopped the run are settled first.
        error = std::current_exception();
    }
    if (!alive)
        return;
    // Must come before setReport(): refresh() shows no pages while the run still counts as
    // preparing.
    d->run.finish();
    d->progress->hide();
    // Tested before the error, so an exception thrown after the user gave up is dropped too.
    if (d->run.preparationStopped())
        return; // whatever came back is incomplete
    if (error) {
        // Under exec() the error waits in `d` until the dialog's loop has ended. For a window
        // opened with show() nobody would collect it, so it is reported at once.
        d->error = error;
        if (!d->inExec)
            platform::guarded([&] { std::rethrow_exception(std::exchange(d->error, nullptr)); });
        // The base class's version, since this class's reject() would also ask the run to stop.
        QDialog::reject();
        return;
    }
    setReport(std::move(prepared));
}

void PreviewWindow::reject() {
    // Read before stop(), so the decision rests on what was running when the user asked. A
    // preparation is stopped and the window closes at once; prepare() then returns when the
    // preparer does.
    const bool exporting = d->run.is(PreviewRun::Kind::Exporting);
    d->run.stop();
    if (!exporting) // Esc stops an export first; the window stays
        QDialog::reject();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    const bool exporting = d->run.is(PreviewRun::Kind::Exporting);
    d->run.stop();
    if (exporting) {
        event->ignore(); // the export still runs in this window's call; it ends first
        return;
    }
    QDialog::closeEvent(event);
}

const PreparedReport& PreviewWindow::report() const {
    return d->report;
}

bool PreviewWindow::isPreparing() const {
    return d->run.is(PreviewRun::Kind::Preparing);
}

bool PreviewWindow::preparationCancelled() const {
    return d->run.preparationStopped();
}

// Replaces the whole report and goes to its first page. It sets the page directly rather than
// through setCurrentPage(), so currentPageChanged is not emitted.
void PreviewWindow::setReport(PreparedReport report) {
    d->report = std::move(report);
    // The old indexes could point past the pages or texts of the new report.
    d->hit = {};
    d->page = d->report.pages.empty() ? -1 : 0;
    d->outline->clear();
    for (std::size_t i = 0; i < d->report.pages.size(); ++i)
        d->outline->addItem(QStringLiteral("Página %1").arg(i + 1));
    showStatus(QString());
    refresh();
    // The new first page may have another paper size, which changes the scale in the fit modes.
    applyZoom();
}

int PreviewWindow::currentPage() const {
    return d->page;
}

void PreviewWindow::setCurrentPage(int index) {
    if (d->report.pages.empty())
        return;
    // With 12 pages, 12 becomes 11 and -1 becomes 0.
    index = std::clamp(index, 0, int(d->report.pages.size()) - 1);
    const bool changed = index != d->page;
    d->page = index;
    // Runs even when the page is the same, which puts the page box back to the real number after
    // an entry out of range.
    refresh();
    // A page starts at its top; find() scrolls to its box after this call, not before.
    d->scroll->verticalScrollBar()->setValue(0);
    if (changed)
        Q_EMIT currentPageChanged(index);
}

void PreviewWindow::refresh() {
    // Pages count as absent during preparation, which also empties the page box and gives the view
    // no report.
    const bool hasPages = !d->report.pages.empty() && !isPreparing();
    d->bars->setPagesShown(hasPages);
    d->view->setPage(hasPages ? &d->report : nullptr, d->page);
    if (d->hit.valid() && d->hit.page == d->page)
        d->view->setHighlight(d->pageAt(d->page).texts[std::size_t(d->hit.item)].rect);
    d->bars->pageEdit->setText(hasPages ? QString::number(d->page + 1) : QString());
    d->bars->pageCount->setText(QStringLiteral(" de %1 ").arg(d->report.pages.size()));
    // Without the blocker, selecting the row would call setCurrentPage() and come back here.
    const QSignalBlocker blocker(d->outline);
    d->outline->setCurrentRow(d->page);
}

void PreviewWindow::setZoomMode(ZoomMode mode) {
    d->zoomMode = mode;
    applyZoom();
}

// Leaves any fit mode, and holds the value between the smallest and largest zoom step.
void PreviewWindow::setZoomPercent(int percent) {
    d->zoomMode = ZoomMode::Percent;
    const QList<int>& steps = PreviewToolBars::zoomSteps();
    d->zoomPercent = std::clamp(percent, steps.front(), steps.back());
    applyZoom();
}

PreviewWindow::ZoomMode PreviewWindow::zoomMode() const {
    return d->zoomMode;
}

double PreviewWindow::zoom() const {
    // Taken from the view, not from zoomPercent, so it is also right in the fit modes, where
    // zoomPercent is not what is applied.
    return d->view->scale() / kPixelsPerMmAt100;
}

// Goes to the nearest step beyond the current zoom, which need not be a step itself. With steps
// 75, 100 and 150, say, 110 goes up to 150 or down to 100, and exactly 100 goes to 150 or 75. The
// searches need the steps in ascending order.
void PreviewWindow::stepZoom(int direction) {
    // Rounded, so that a computed 99.999 counts as 100 and "zoom in" does not stop at 100 again.
    const int current = int(std::lround(zoom() * 100));
    const QList<int>& steps = PreviewToolBars::zoomSteps();
    int next = current;
    if (direction > 0) {
        const auto step = std::upper_bound(steps.begin(), steps.end(), current);
        next = step != steps.end() ? *step : steps.back();
    } else {
        const auto step = std::lower_bound(steps.begin(), steps.end(), current);
        next = step != steps.begin() ? *(step - 1) : steps.front();
    }
    setZoomPercent(next);
}

void PreviewWindow::applyZoom() {
    double scale = kPixelsPerMmAt100 * d->zoomPercent / 100.0;
    // Without a page, Letter paper in millimetres stands in, so the divisions below have a size to
    // work with.
    const QSizeF paper = d->page >= 0 ? d->pageAt(d->page).size : QSizeF(215.9, 279.4);
    const QSize viewport = d->scroll->viewport()->size() - QSize(4, 4);
    // A viewport 820 pixels wide leaves 816 after the margin; over 215.9 mm that is 3.78 pixels
    // per mm, or 100 %.
    if (d->zoomMode == ZoomMode::PageWidth)
        scale = viewport.width() / paper.width();
    else if (d->zoomMode == ZoomMode::WholePage)
        scale = std::min(viewport.width() / paper.width(), viewport.height() / paper.height());
    // The floor keeps the scale positive when the viewport is smaller than the margin taken off
    // it.
    d->view->setScale(std::max(scale, 0.1));
    d->bars->showZoom(d->zoomMode == ZoomMode::WholePage   ? 0
                      : d->zoomMode == ZoomMode::PageWidth ? 1
                                                           : 2,
                      d->zoomPercent);
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A fixed percentage does not depend on the window's size.
    if (d->zoomMode != ZoomMode::Percent)
        applyZoom();
}

bool PreviewWindow::find(const QString& text, bool forward) {
    // The same text, in any letter case, goes on from the last hit; another text, or a search
    // after a failed one, starts afresh from the current page.
    const PreviewHit from = text.compare(d->lastFind, Qt::CaseInsensitive) == 0 ? d->hit : PreviewHit{};
    d->lastFind = text;
    d->hit = findInReport(d->report, text, from, forward, std::max(0, d->page));
    if (!d->hit.valid()) {
        d->view->setHighlight({});
        showStatus(QStringLiteral("No se encontró «%1».").arg(text));
        return false;
    }
    showStatus(QString());
    setCurrentPage(d->hit.page);
    const QRectF box = d->pageAt(d->hit.page).texts[std::size_t(d->hit.item)].rect;
    d->view->setHighlight(box);
    // Must follow setCurrentPage(), which scrolls to the top. The box is in millimetres, so its
    // centre times the view's scale gives pixels: 100 mm at 3.78 is pixel 378.
    d->scroll->ensureVisible(int(box.center().x() * d->view->scale()),
                             int(box.center().y() * d->view->scale()));
    return true;
}

void PreviewWindow::findFromBox(bool forward) {
    find(d->bars->findEdit->text(), forward);
}

PreviewHit PreviewWindow::currentHit() const {
    return d->hit;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // Esc is dealt with here and the other keys are swallowed, so the pages cannot be moved or
    // replaced from the keyboard under a running export.
    if (d->run.is(PreviewRun::Kind::Exporting)) {
        if (event->key() == Qt::Key_Escape)
            d->run.stop();
        return; // no other command while an export runs
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(d->page + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(d->page - 1);
        return;
    case Qt::Key_Home:
        setCurrentPage(0);
        return;
    case Qt::Key_End:
        setCurrentPage(int(d->report.pages.size()) - 1);
        return;
    case Qt::Key_Plus:
        stepZoom(+1);
        return;
    case Qt::Key_Minus:
        stepZoom(-1);
        return;
    case Qt::Key_F:
        if (ctrl) {
            d->bars->findEdit->setFocus(Qt::ShortcutFocusReason);
            d->bars->findEdit->selectAll();
            return;
        }
        break;
    case Qt::Key_P:
        if (ctrl) {
            platform::guarded([this] { printReport(); });
            return;
        }
        break;
    default:
        break;
    }
    // Keys not used above, and F or P without Ctrl, get the dialog's usual handling; there Esc
    // leads to reject().
    QDialog::keyPressEvent(event);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != d->view || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false; // focus moves on as anywhere else
    // Accepted beforehand, so the flag returned below tells whether keyPressEvent() ignored the
    // key. An ignored key goes on to the view; a used one stops here.
    key->accept();
    // Guarded on its own, as a key meant for the view reaches this filter without passing through
    // the window's event().
    platform::guarded([&] { keyPressEvent(key); });
    return key->isAccepted();
}

// Pages are read back from the temporary file as they are shown, which can fail: the error is told and
// the window stays, whatever key, resize or command asked for the page.
bool PreviewWindow::event(QEvent* event) {
    // Stays false when the handler throws, so the event then counts as not handled.
    bool handled = false;
    platform::guarded([&] { handled = QDialog::event(event); });
    return handled;
}

void PreviewWindow::showStatus(const QString& text) {
    d->status->setText(text);
}

void PreviewWindow::setExportSettings(const ExportSettings& settings) {
    d->exports = settings;
}

void PreviewWindow::setPdfSettings(const PdfExportSettings& settings) {
    d->exports.pdf = settings;
}

void PreviewWindow::setXlsxSettings(const XlsxExportSettings& settings) {
    d->exports.xlsx = settings;
}

void PreviewWindow::setFileChooser(FileChooser chooser) {
    d->chooser = std::move(chooser);
}

// The folder is also where the open, save and export dialogs start.
void PreviewWindow::setQuickExportFolder(const QString& folder) {
    d->quickFolder = folder;
}

QPrinter& PreviewWindow::printer() {
    return d->printer;
}

QString PreviewWindow::chooseFile(const QString& caption, const QString& filter, const QString& suggested,
                                  bool save, bool confirmOverwrite) {
    // A chooser set by the caller replaces both dialogs. It is not told about `confirmOverwrite`,
    // so it must ask about existing files itself if that is wanted.
    if (d->chooser)
        return d->chooser(caption, filter, suggested, save);
    const QFileDialog::Options options =
        confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
    return save ? QFileDialog::getSaveFileName(this, caption, suggested, filter, nullptr, options)
                : QFileDialog::getOpenFileName(this, caption, suggested, filter);
}

// Builds the name from the PDF title, whatever the format, and expects `extension` with its dot.
// Characters that Windows forbids in file names become underscores: "Ventas 3/4" with ".pdf" gives
// "Ventas 3_4.pdf". A blank title gives "Informe".
QString PreviewWindow::suggestedName(const QString& extension) const {
    QString title = d->exports.pdf.title.trimmed();
    title.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    return QDir(d->quickFolder).filePath((title.isEmpty() ? QStringLiteral("Informe") : title) + extension);
}

void PreviewWindow::printReport() {
    if (d->report.pages.empty())
        return;
    PrinterRenderer renderer(d->printer);
    renderer.setUsePrinterPaper(d->usePrinterPaper);
    renderer.printWithDialog(d->report, this);
}

void PreviewWindow::pageSetup() {
    // The renderer lasts for this call only; the choices last because they are made on the
    // window's own printer, which printReport() uses too.
    PrinterRenderer renderer(d->printer);
    if (renderer.pageSetup(this))
        d->usePrinterPaper = true;
}

void PreviewWindow::openReport() {
    const QString path =
        chooseFile(QStringLiteral("Abrir informe preparado"), kPreparedFilter, d->quickFolder, false);
    // The file is loaded before setReport() is entered, so if loading throws, the current report
    // stays as it was.
    if (!path.isEmpty())
        setReport(PreparedReportFile::load(path));
}

void PreviewWindow::saveReport() {
    const QString path = chooseFile(QStringLiteral("Guardar informe preparado"), kPreparedFilter,
                                    suggestedName(QStringLiteral(".wxp")), true);
    if (path.isEmpty())
        return;
    PreparedReportFile::save(d->report, path);
    // Reached only when save() did not throw.
    showStatus(QStringLiteral("Guardado en %1").arg(QDir::toNativeSeparators(path)));
}

void PreviewWindow::exportAs(ExportFormat format, bool ask) {
    const bool pdf = format == ExportFormat::Pdf;
    const QString suggested = suggestedName(QLatin1Char('.') + extensionOf(format));
    // The overwrite setting matters only when a name is asked for; the quick export takes the
    // suggested path with no question.
    const QString path = ask ? chooseFile(pdf ? QStringLiteral("Exportar a PDF")
                                              : QStringLiteral("Exportar a hoja de cálculo"),
                                          pdf ? QStringLiteral("Documentos PDF (*.pdf)")
                                              : QStringLiteral("Hojas de cálculo (*.xlsx)"),
                                          suggested, true, d->exports.overwritePrompt(format))
                             : suggested;
    if (!path.isEmpty())
        d->exporter->run(d->report, format, d->exports, path);
}

} // namespace report
