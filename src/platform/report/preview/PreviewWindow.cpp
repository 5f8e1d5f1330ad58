#include "platform/report/preview/PreviewWindow.h"

#include "platform/controls/ScreenFit.h"
#include "platform/report/layout/PreparedReportFile.h"
#include "platform/report/preview/PreviewPageView.h"
#include "platform/report/render/PdfExporter.h"
#include "platform/report/render/PrinterRenderer.h"
#include "platform/report/render/XlsxExporter.h"
#include "platform/runtime/EventGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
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

constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
constexpr double kPixelsPerMmAt100 = 96 / 25.4;

const QString kPdfFilter = QStringLiteral("Documentos PDF (*.pdf)");
const QString kXlsxFilter = QStringLiteral("Hojas de cálculo (*.xlsx)");
const QString kPreparedFilter = QStringLiteral("Informes preparados (*.wxp)");

} // namespace

struct PreviewWindow::Private {
    PreparedReport report;
    Preparer preparer;
    bool preparing = false;
    bool cancelRequested = false;
    bool exporting = false;
    bool exportCancelled = false;
    bool started = false;
    bool inExec = false;
    std::exception_ptr error;

    int page = -1;
    ZoomMode zoomMode = ZoomMode::Percent;
    int zoomPercent = 100;
    PreviewHit hit;
    QString lastFind;

    PdfExportSettings pdfSettings;
    XlsxExportSettings xlsxSettings;
    FileChooser chooser;
    QString quickFolder;
    QPrinter printer{QPrinter::HighResolution};
    bool usePrinterPaper = false;

    QToolBar* toolBar = nullptr; // printing, files and exports
    QToolBar* viewBar = nullptr; // zoom, find and pages
    QScrollArea* scroll = nullptr;
    PreviewPageView* view = nullptr;
    QListWidget* outline = nullptr;
    QComboBox* zoomBox = nullptr;
    QToolButton* outlineButton = nullptr;
    QLineEdit* pageEdit = nullptr;
    QLabel* pageCount = nullptr;
    QLineEdit* findEdit = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    QList<QWidget*> needPages; // disabled while there is nothing to show
};

PreviewWindow::PreviewWindow(PreparedReport report, QWidget* parent)
    : QDialog(parent)
    , d(std::make_unique<Private>()) {
    build();
    setReport(std::move(report));
}

PreviewWindow::PreviewWindow(Preparer preparer, QWidget* parent)
    : QDialog(parent)
    , d(std::make_unique<Private>()) {
    d->preparer = std::move(preparer);
    build();
    refresh();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::build() {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Vista previa"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    d->quickFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    layout->addWidget(d->toolBar);
    layout->addWidget(d->viewBar);

    auto* body = new QHBoxLayout;
    d->outline = new QListWidget(this);
    d->outline->setObjectName(QStringLiteral("lstOutline"));
    d->outline->setToolTip(QStringLiteral("Páginas del informe"));
    d->outline->setMaximumWidth(140);
    d->outline->hide();
    connect(d->outline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            setCurrentPage(row);
    });
    body->addWidget(d->outline);

    d->scroll = new QScrollArea(this);
    d->scroll->setObjectName(QStringLiteral("scrPages"));
    d->scroll->setBackgroundRole(QPalette::Dark);
    d->scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    d->scroll->setFocusPolicy(Qt::NoFocus); // page keys turn pages, they do not scroll
    d->view = new PreviewPageView;
    // The page holds the focus when the window opens, so the page and zoom keys work at once; its keys
    // go to the window before the scroll area would take them for scrolling.
    d->view->setFocusPolicy(Qt::StrongFocus);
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
    d->progress->hide();
    bottom->addWidget(d->status, 1);
    bottom->addWidget(d->progress);
    layout->addLayout(bottom);
    d->view->setFocus();
}

// Two rows, so that every button shows in the default window, also at 200 % scale: at one row the
// last ones sat behind the overflow arrow.
void PreviewWindow::buildToolBar() {
    d->toolBar = new QToolBar(this);
    d->toolBar->setObjectName(QStringLiteral("tbPreview"));
    d->viewBar = new QToolBar(this);
    d->viewBar->setObjectName(QStringLiteral("tbPreviewView"));
    QToolBar* bar = d->toolBar;
    const auto button = [this, &bar](const char* name, const QString& text, const QString& tip, auto slot,
                                     bool needsPages = true) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus); // reachable from the keyboard; a click leaves the focus where it is
        connect(b, &QToolButton::clicked, this, [this, slot] { platform::guarded([&] { slot(); }); });
        bar->addWidget(b);
        if (needsPages)
            d->needPages.append(b);
        return b;
    };
    button("btnPrint", QStringLiteral("Imprimir"), QStringLiteral("Imprimir el informe (Ctrl+P)"),
           [this] { printReport(); });
    button("btnPageSetup", QStringLiteral("Configurar página"),
           QStringLiteral("Papel, orientación y márgenes de la impresión"), [this] { pageSetup(); });
    bar->addSeparator();
    button(
        "btnOpen", QStringLiteral("Abrir"), QStringLiteral("Abrir un informe preparado"),
        [this] { openReport(); }, false);
    button("btnSave", QStringLiteral("Guardar"), QStringLiteral("Guardar el informe preparado"),
           [this] { saveReport(); });
    bar->addSeparator();
    button("btnExportPdf", QStringLiteral("PDF"), QStringLiteral("Exportar a PDF"),
           [this] { exportPdf(true); });
    button("btnExportXlsx", QStringLiteral("Excel"), QStringLiteral("Exportar a hoja de cálculo (.xlsx)"),
           [this] { exportXlsx(); });
    button("btnQuickExport", QStringLiteral("Exportación rápida"),
           QStringLiteral("Exportar a PDF en la carpeta de documentos, sin preguntas"),
           [this] { exportPdf(false); });
    bar->addSeparator();
    // The report does not allow editing its prepared pages, and the engine has no page editor.
    auto* edit = button(
        "btnEdit", QStringLiteral("Editar"), QStringLiteral("Editar la página (este informe no lo permite)"),
        [] {}, false);
    edit->setEnabled(false);
    auto* tools = button("btnTools", QStringLiteral("Herramientas"),
                         QStringLiteral("Ajustes de la vista: tamaño de la página e índice"), [] {});
    tools->setPopupMode(QToolButton::InstantPopup);
    buildToolsMenu(*tools);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    button(
        "btnClose", QStringLiteral("Cerrar"), QStringLiteral("Cerrar la vista previa (Esc)"),
        [this] { reject(); }, false);

    bar = d->viewBar;
    d->zoomBox = new QComboBox(bar);
    d->zoomBox->setObjectName(QStringLiteral("cmbZoom"));
    d->zoomBox->setToolTip(QStringLiteral("Zoom"));
    d->zoomBox->setFocusPolicy(Qt::TabFocus);
    d->zoomBox->addItem(QStringLiteral("Página completa"));
    d->zoomBox->addItem(QStringLiteral("Ancho de página"));
    for (const int percent : kZoomSteps)
        d->zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    connect(d->zoomBox, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            setZoomMode(ZoomMode::WholePage);
        else if (index == 1)
            setZoomMode(ZoomMode::PageWidth);
        else
            setZoomPercent(d->zoomBox->itemData(index).toInt());
    });
    bar->addWidget(d->zoomBox);
    button("btnZoomOut", QStringLiteral("−"), QStringLiteral("Alejar (-)"), [this] { stepZoom(-1); });
    button("btnZoomIn", QStringLiteral("+"), QStringLiteral("Acercar (+)"), [this] { stepZoom(+1); });
    bar->addSeparator();

    d->findEdit = new QLineEdit(bar);
    d->findEdit->setObjectName(QStringLiteral("edtFind"));
    d->findEdit->setPlaceholderText(QStringLiteral("Buscar texto"));
    d->findEdit->setToolTip(QStringLiteral("Texto a buscar (Ctrl+F); Intro busca el siguiente"));
    d->findEdit->setMaximumWidth(160);
    connect(d->findEdit, &QLineEdit::returnPressed, this, [this] { findFromBox(true); });
    bar->addWidget(d->findEdit);
    d->needPages.append(d->findEdit);
    button("btnFindPrior", QStringLiteral("Anterior"), QStringLiteral("Buscar hacia atrás"),
           [this] { findFromBox(false); });
    button("btnFindNext", QStringLiteral("Siguiente"), QStringLiteral("Buscar hacia adelante"),
           [this] { findFromBox(true); });
    bar->addSeparator();
    d->outlineButton = button("btnOutline", QStringLiteral("Índice"),
                              QStringLiteral("Mostrar u ocultar la lista de páginas"),
                              [this] { showOutline(!d->outline->isVisible()); });
    d->outlineButton->setCheckable(true);
    bar->addSeparator();

    button("btnFirst", QStringLiteral("|◀"), QStringLiteral("Primera página (Inicio)"),
           [this] { setCurrentPage(0); });
    button("btnPrior", QStringLiteral("◀"), QStringLiteral("Página anterior (RePág)"),
           [this] { setCurrentPage(d->page - 1); });
    d->pageEdit = new QLineEdit(bar);
    d->pageEdit->setObjectName(QStringLiteral("edtPage"));
    d->pageEdit->setToolTip(QStringLiteral("Número de página; Intro la muestra"));
    d->pageEdit->setMaximumWidth(50);
    d->pageEdit->setValidator(new QIntValidator(1, 999999, d->pageEdit));
    connect(d->pageEdit, &QLineEdit::returnPressed, this,
            [this] { setCurrentPage(d->pageEdit->text().toInt() - 1); });
    bar->addWidget(d->pageEdit);
    d->needPages.append(d->pageEdit);
    d->pageCount = new QLabel(bar);
    d->pageCount->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(d->pageCount);
    button("btnNext", QStringLiteral("▶"), QStringLiteral("Página siguiente (AvPág)"),
           [this] { setCurrentPage(d->page + 1); });
    button("btnLast", QStringLiteral("▶|"), QStringLiteral("Última página (Fin)"),
           [this] { setCurrentPage(int(d->report.pages.size()) - 1); });
}

void PreviewWindow::buildToolsMenu(QToolButton& tools) {
    auto* menu = new QMenu(&tools);
    menu->setObjectName(QStringLiteral("mnuTools"));
    menu->addAction(QStringLiteral("Página completa"), this, [this] { setZoomMode(ZoomMode::WholePage); });
    menu->addAction(QStringLiteral("Ancho de página"), this, [this] { setZoomMode(ZoomMode::PageWidth); });
    menu->addAction(QStringLiteral("Tamaño real (100 %)"), this, [this] { setZoomPercent(100); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Índice de páginas"), this,
                    [this] { showOutline(!d->outline->isVisible()); });
    tools.setMenu(menu);
}

void PreviewWindow::showOutline(bool on) {
    d->outline->setVisible(on);
    d->outlineButton->setChecked(on);
}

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
    if (d->preparer && !d->started) {
        d->started = true;
        QTimer::singleShot(0, this, [this] { prepare(); });
    }
    applyZoom();
}

void PreviewWindow::prepare() {
    d->preparing = true;
    d->progress->setRange(0, 0);
    d->progress->show();
    showStatus(QStringLiteral("Preparando el informe…"));
    refresh();
    QPointer<PreviewWindow> alive(this);
    const ProgressFn progress = [this, alive](int done, int total) {
        if (!alive)
            return false;
        if (total > 0)
            d->progress->setRange(0, total);
        d->progress->setValue(done);
        showStatus(QStringLiteral("Preparando página %1…").arg(done + 1));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return alive && !d->cancelRequested;
    };
    PreparedReport prepared;
    std::exception_ptr error;
    try {
        prepared = d->preparer(progress);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive)
        return;
    d->preparing = false;
    d->progress->hide();
    if (d->cancelRequested)
        return; // whatever came back is incomplete
    if (error) {
        d->error = error;
        if (!d->inExec)
            platform::guarded([&] { std::rethrow_exception(std::exchange(d->error, nullptr)); });
        QDialog::reject();
        return;
    }
    setReport(std::move(prepared));
}

void PreviewWindow::reject() {
    if (d->exporting) {
        d->exportCancelled = true; // Esc stops the export first; the window stays
        return;
    }
    if (d->preparing)
        d->cancelRequested = true;
    QDialog::reject();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    if (d->exporting) {
        d->exportCancelled = true; // the export still runs in this window's call; it ends first
        event->ignore();
        return;
    }
    if (d->preparing)
        d->cancelRequested = true;
    QDialog::closeEvent(event);
}

const PreparedReport& PreviewWindow::report() const {
    return d->report;
}

bool PreviewWindow::isPreparing() const {
    return d->preparing;
}

bool PreviewWindow::preparationCancelled() const {
    return d->cancelRequested;
}

void PreviewWindow::setReport(PreparedReport report) {
    d->report = std::move(report);
    d->hit = {};
    d->page = d->report.pages.empty() ? -1 : 0;
    d->outline->clear();
    for (std::size_t i = 0; i < d->report.pages.size(); ++i)
        d->outline->addItem(QStringLiteral("Página %1").arg(i + 1));
    showStatus(QString());
    refresh();
    applyZoom();
}

int PreviewWindow::currentPage() const {
    return d->page;
}

void PreviewWindow::setCurrentPage(int index) {
    if (d->report.pages.empty())
        return;
    index = std::clamp(index, 0, int(d->report.pages.size()) - 1);
    const bool changed = index != d->page;
    d->page = index;
    refresh();
    d->scroll->verticalScrollBar()->setValue(0);
    if (changed)
        Q_EMIT currentPageChanged(index);
}

void PreviewWindow::refresh() {
    const bool hasPages = !d->report.pages.empty() && !d->preparing;
    for (QWidget* widget : std::as_const(d->needPages))
        widget->setEnabled(hasPages);
    d->view->setPage(hasPages ? &d->report : nullptr, d->page);
    if (d->hit.valid() && d->hit.page == d->page)
        d->view->setHighlight(d->report.pages[std::size_t(d->page)].texts[std::size_t(d->hit.item)].rect);
    d->pageEdit->setText(hasPages ? QString::number(d->page + 1) : QString());
    d->pageCount->setText(QStringLiteral(" de %1 ").arg(d->report.pages.size()));
    const QSignalBlocker blocker(d->outline);
    d->outline->setCurrentRow(d->page);
}

void PreviewWindow::setZoomMode(ZoomMode mode) {
    d->zoomMode = mode;
    applyZoom();
}

void PreviewWindow::setZoomPercent(int percent) {
    d->zoomMode = ZoomMode::Percent;
    d->zoomPercent = std::clamp(percent, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
    applyZoom();
}

PreviewWindow::ZoomMode PreviewWindow::zoomMode() const {
    return d->zoomMode;
}

double PreviewWindow::zoom() const {
    return d->view->scale() / kPixelsPerMmAt100;
}

void PreviewWindow::stepZoom(int direction) {
    const int current = int(std::lround(zoom() * 100));
    int next = current;
    if (direction > 0) {
        const auto* step = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), current);
        next = step != std::end(kZoomSteps) ? *step : kZoomSteps[std::size(kZoomSteps) - 1];
    } else {
        const auto* step = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), current);
        next = step != std::begin(kZoomSteps) ? *(step - 1) : kZoomSteps[0];
    }
    setZoomPercent(next);
}

void PreviewWindow::applyZoom() {
    double scale = kPixelsPerMmAt100 * d->zoomPercent / 100.0;
    const QSizeF paper = d->page >= 0 ? d->report.pages[std::size_t(d->page)].size : QSizeF(215.9, 279.4);
    const QSize viewport = d->scroll->viewport()->size() - QSize(4, 4);
    if (d->zoomMode == ZoomMode::PageWidth)
        scale = viewport.width() / paper.width();
    else if (d->zoomMode == ZoomMode::WholePage)
        scale = std::min(viewport.width() / paper.width(), viewport.height() / paper.height());
    d->view->setScale(std::max(scale, 0.1));
    const int index = d->zoomMode == ZoomMode::WholePage   ? 0
                      : d->zoomMode == ZoomMode::PageWidth ? 1
                                                           : d->zoomBox->findData(d->zoomPercent);
    if (index >= 0)
        d->zoomBox->setCurrentIndex(index);
    else
        d->zoomBox->setEditText(QStringLiteral("%1%").arg(d->zoomPercent));
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (d->zoomMode != ZoomMode::Percent)
        applyZoom();
}

bool PreviewWindow::find(const QString& text, bool forward) {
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
    const QRectF box = d->report.pages[std::size_t(d->hit.page)].texts[std::size_t(d->hit.item)].rect;
    d->view->setHighlight(box);
    d->scroll->ensureVisible(int(box.center().x() * d->view->scale()),
                             int(box.center().y() * d->view->scale()));
    return true;
}

void PreviewWindow::findFromBox(bool forward) {
    find(d->findEdit->text(), forward);
}

PreviewHit PreviewWindow::currentHit() const {
    return d->hit;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (d->exporting) {
        if (event->key() == Qt::Key_Escape)
            d->exportCancelled = true;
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
            d->findEdit->setFocus(Qt::ShortcutFocusReason);
            d->findEdit->selectAll();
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
    QDialog::keyPressEvent(event);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != d->view || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false; // focus moves on as anywhere else
    key->accept();
    keyPressEvent(key);
    return key->isAccepted();
}

void PreviewWindow::showStatus(const QString& text) {
    d->status->setText(text);
}

void PreviewWindow::setPdfSettings(const PdfExportSettings& settings) {
    d->pdfSettings = settings;
}

void PreviewWindow::setXlsxSettings(const XlsxExportSettings& settings) {
    d->xlsxSettings = settings;
}

void PreviewWindow::setFileChooser(FileChooser chooser) {
    d->chooser = std::move(chooser);
}

void PreviewWindow::setQuickExportFolder(const QString& folder) {
    d->quickFolder = folder;
}

QPrinter& PreviewWindow::printer() {
    return d->printer;
}

QString PreviewWindow::chooseFile(const QString& caption, const QString& filter, const QString& suggested,
                                  bool save, bool confirmOverwrite) {
    if (d->chooser)
        return d->chooser(caption, filter, suggested, save);
    const QFileDialog::Options options =
        confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
    return save ? QFileDialog::getSaveFileName(this, caption, suggested, filter, nullptr, options)
                : QFileDialog::getOpenFileName(this, caption, suggested, filter);
}

ProgressFn PreviewWindow::exportProgress(bool show, int total) {
    if (!show)
        return {};
    d->progress->setRange(0, total);
    d->progress->setValue(0);
    d->progress->setToolTip(QStringLiteral("Exportando el informe; Esc cancela"));
    d->progress->show();
    return [this](int pages, int) {
        d->progress->setValue(pages);
        // The export runs inside a click: the bar is drawn and Esc is heard between pages.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !d->exportCancelled;
    };
}

bool PreviewWindow::runExport(const std::function<bool(const ProgressFn&)>& exportWith, bool showProgress) {
    // While it runs, nothing else of the window can be started; Esc or closing cancels it.
    d->exporting = true;
    d->exportCancelled = false;
    d->toolBar->setEnabled(false);
    d->viewBar->setEnabled(false);
    // Restored however the export ends: a target that cannot be written throws.
    const auto restore = qScopeGuard([this] {
        d->exporting = false;
        d->progress->hide();
        d->toolBar->setEnabled(true);
        d->viewBar->setEnabled(true);
    });
    const bool done = exportWith(exportProgress(showProgress, int(d->report.pages.size())));
    if (!done)
        showStatus(QStringLiteral("Exportación cancelada"));
    return done;
}

QString PreviewWindow::suggestedName(const QString& extension) const {
    QString title = d->pdfSettings.title.trimmed();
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
    PrinterRenderer renderer(d->printer);
    if (renderer.pageSetup(this))
        d->usePrinterPaper = true;
}

void PreviewWindow::openReport() {
    const QString path =
        chooseFile(QStringLiteral("Abrir informe preparado"), kPreparedFilter, d->quickFolder, false);
    if (!path.isEmpty())
        setReport(PreparedReportFile::load(path));
}

void PreviewWindow::saveReport() {
    const QString path = chooseFile(QStringLiteral("Guardar informe preparado"), kPreparedFilter,
                                    suggestedName(QStringLiteral(".wxp")), true);
    if (path.isEmpty())
        return;
    PreparedReportFile::save(d->report, path);
    showStatus(QStringLiteral("Guardado en %1").arg(QDir::toNativeSeparators(path)));
}

void PreviewWindow::exportPdf(bool ask) {
    const QString suggested = suggestedName(QStringLiteral(".pdf"));
    const QString path = ask ? chooseFile(QStringLiteral("Exportar a PDF"), kPdfFilter, suggested, true,
                                          d->pdfSettings.overwritePrompt)
                             : suggested;
    if (path.isEmpty())
        return;
    const bool done = runExport(
        [&](const ProgressFn& progress) {
            return PdfExporter(d->pdfSettings).exportTo(d->report, path, progress);
        },
        d->pdfSettings.showProgress);
    if (done)
        showStatus(QStringLiteral("Exportado a %1").arg(QDir::toNativeSeparators(path)));
}

void PreviewWindow::exportXlsx() {
    const QString path =
        chooseFile(QStringLiteral("Exportar a hoja de cálculo"), kXlsxFilter,
                   suggestedName(QStringLiteral(".xlsx")), true, d->xlsxSettings.overwritePrompt);
    if (path.isEmpty())
        return;
    const bool done = runExport(
        [&](const ProgressFn& progress) {
            return XlsxExporter(d->xlsxSettings).exportTo(d->report, path, progress);
        },
        d->xlsxSettings.showProgress);
    if (done)
        showStatus(QStringLiteral("Exportado a %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace report
