/*
 * Builds the two toolbars of the preview and ties their widgets to the callbacks in
 * PreviewCommands. button() makes each tool button and, like the edit boxes, records those that
 * are useless without pages in needPages_, which setPagesShown() later switches as a group. The
 * zoom box, the page box and the tools menu call into commands_ themselves, each inside guarded(),
 * so an exception does not escape into Qt's event handling. showZoom() goes the other way and
 * brings the zoom box in line with a zoom set elsewhere.
 */
#include "platform/report/preview/PreviewToolBars.h"

#include "platform/runtime/EventGuard.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace report {

PreviewToolBars::PreviewToolBars(QWidget& window, PreviewCommands commands)
    : window_(window)
    , commands_(std::move(commands)) {
    // The window is the Qt parent of both bars and so deletes them. This object is no QObject and
    // some handlers capture `this`, so it has to live as long as the bars can still send signals.
    files = new QToolBar(&window);
    files->setObjectName(QStringLiteral("tbPreview"));
    view = new QToolBar(&window);
    view->setObjectName(QStringLiteral("tbPreviewView"));
    buildFiles();
    buildView();
}

// The order fixes the rows of the zoom box: step n sits at row n + 2, after the two page modes.
const QList<int>& PreviewToolBars::zoomSteps() {
    static const QList<int> steps{25, 50, 75, 100, 125, 150, 200, 300, 400};
    return steps;
}

// A screen reader says a button's text; a button drawn with glyphs says its tip, without the key.
QString PreviewToolBars::accessibleNameOf(const QString& text, const QString& tip) {
    // "PDF" contains letters and is used as it stands; "|◀" has none, so the tip is used instead.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
        return text;
    // Cuts the tip at its first " (", where the key is written: "Alejar (-)" becomes "Alejar". A
    // tip without one is used whole, so a tip for a glyph button should keep the key last.
    const qsizetype key = tip.indexOf(QStringLiteral(" ("));
    return key < 0 ? tip : tip.left(key);
}

// Passing false for `needsPages` keeps a button out of setPagesShown(), as for Open and Close,
// which must also work in an empty preview.
QToolButton* PreviewToolBars::button(QToolBar& bar, const char* name, const QString& text, const QString& tip,
                                     const std::function<void()>& command, bool needsPages) {
    auto* b = new QToolButton(&bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(accessibleNameOf(text, tip));
    b->setAccessibleDescription(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus); // reachable from the keyboard; a click leaves the focus where it is
    // The lambda holds its own copy of the function, so changing commands_ later would not reach
    // the button. An empty function is allowed and makes the click do nothing.
    QObject::connect(b, &QToolButton::clicked, &bar, [command] {
        if (command)
            platform::guarded([&] { command(); });
    });
    bar.addWidget(b);
    if (needsPages)
        needPages_.append(b);
    return b;
}

void PreviewToolBars::buildFiles() {
    QToolBar& bar = *files;
    const PreviewCommands& c = commands_;
    button(bar, "btnPrint", QStringLiteral("Imprimir"), QStringLiteral("Imprimir el informe (Ctrl+P)"),
           c.print);
    button(bar, "btnPageSetup", QStringLiteral("Configurar página"),
           QStringLiteral("Papel, orientación y márgenes de la impresión"), c.pageSetup);
    bar.addSeparator();
    button(bar, "btnOpen", QStringLiteral("Abrir"), QStringLiteral("Abrir un informe preparado"), c.open,
           false);
    button(bar, "btnSave", QStringLiteral("Guardar"), QStringLiteral("Guardar el informe preparado"), c.save);
    bar.addSeparator();
    button(bar, "btnExportPdf", QStringLiteral("PDF"), QStringLiteral("Exportar a PDF"), c.exportPdf);
    button(bar, "btnExportXlsx", QStringLiteral("Excel"),
           QStringLiteral("Exportar a hoja de cálculo (.xlsx)"), c.exportXlsx);
    button(bar, "btnQuickExport", QStringLiteral("Exportación rápida"),
           QStringLiteral("Exportar a PDF en la carpeta de documentos, sin preguntas"), c.quickExport);
    bar.addSeparator();
    // The report does not allow editing its prepared pages, and the engine has no page editor.
    auto* edit = button(bar, "btnEdit", QStringLiteral("Editar"),
                        QStringLiteral("Editar la página (este informe no lo permite)"), {}, false);
    // Stays disabled, because the button was made with `needsPages` false and setPagesShown()
    // therefore does not enable it again.
    edit->setEnabled(false);
    // Has no command of its own, since a click opens the menu. It does need pages, so the whole
    // menu is out of reach while none are shown.
    auto* tools = button(bar, "btnTools", QStringLiteral("Herramientas"),
                         QStringLiteral("Ajustes de la vista: tamaño de la página e índice"), {});
    tools->setPopupMode(QToolButton::InstantPopup);
    buildToolsMenu(*tools);
    // The expanding spacer takes up the free width and so pushes the Close button to the far end
    // of the bar.
    auto* spacer = new QWidget(&bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar.addWidget(spacer);
    button(bar, "btnClose", QStringLiteral("Cerrar"), QStringLiteral("Cerrar la vista previa (Esc)"), c.close,
           false);
}

void PreviewToolBars::buildView() {
    QToolBar& bar = *view;
    const PreviewCommands& c = commands_;
    zoomBox = new QComboBox(&bar);
    zoomBox->setObjectName(QStringLiteral("cmbZoom"));
    zoomBox->setToolTip(QStringLiteral("Zoom"));
    zoomBox->setAccessibleName(QStringLiteral("Zoom de la página"));
    zoomBox->setFocusPolicy(Qt::TabFocus);
    zoomBox->addItem(QStringLiteral("Página completa"));
    zoomBox->addItem(QStringLiteral("Ancho de página"));
    // The percentage is stored as item data, so neither the handler below nor showZoom() has to
    // parse the label. The two page modes above carry no data and are told apart by their row.
    for (const int percent : zoomSteps())
        zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    // activated() fires for a choice by the user, not for setCurrentIndex(), so showZoom() can
    // update the box without setting off another zoom command.
    QObject::connect(zoomBox, &QComboBox::activated, &bar, [this](int index) {
        platform::guarded([&] {
            if (index == 0)
                commands_.zoomWholePage();
            else if (index == 1)
                commands_.zoomPageWidth();
            else
                commands_.zoomPercent(zoomBox->itemData(index).toInt());
        });
    });
    bar.addWidget(zoomBox);
    button(bar, "btnZoomOut", QStringLiteral("−"), QStringLiteral("Alejar (-)"), c.zoomOut);
    button(bar, "btnZoomIn", QStringLiteral("+"), QStringLiteral("Acercar (+)"), c.zoomIn);
    bar.addSeparator();

    findEdit = new QLineEdit(&bar);
    findEdit->setObjectName(QStringLiteral("edtFind"));
    findEdit->setPlaceholderText(QStringLiteral("Buscar texto"));
    findEdit->setToolTip(QStringLiteral("Texto a buscar (Ctrl+F); Intro busca el siguiente"));
    findEdit->setAccessibleName(QStringLiteral("Texto a buscar"));
    findEdit->setAccessibleDescription(findEdit->toolTip());
    findEdit->setMaximumWidth(160);
    QObject::connect(findEdit, &QLineEdit::returnPressed, &bar,
                     [this] { platform::guarded([&] { commands_.findNext(); }); });
    bar.addWidget(findEdit);
    // The edit boxes are not made by button(), so they have to be added to the list by hand.
    needPages_.append(findEdit);
    button(bar, "btnFindPrior", QStringLiteral("Anterior"), QStringLiteral("Buscar hacia atrás"),
           c.findPrior);
    button(bar, "btnFindNext", QStringLiteral("Siguiente"), QStringLiteral("Buscar hacia adelante"),
           c.findNext);
    bar.addSeparator();
    outlineButton = button(bar, "btnOutline", QStringLiteral("Índice"),
                           QStringLiteral("Mostrar u ocultar la lista de páginas"), c.toggleOutline);
    // A click flips the check mark by itself, but the tools menu runs the same command without
    // touching this button, so the mark has to be set separately in that case.
    outlineButton->setCheckable(true);
    bar.addSeparator();

    button(bar, "btnFirst", QStringLiteral("|◀"), QStringLiteral("Primera página (Inicio)"), c.firstPage);
    button(bar, "btnPrior", QStringLiteral("◀"), QStringLiteral("Página anterior (RePág)"), c.priorPage);
    pageEdit = new QLineEdit(&bar);
    pageEdit->setObjectName(QStringLiteral("edtPage"));
    pageEdit->setToolTip(QStringLiteral("Número de página; Intro la muestra"));
    pageEdit->setAccessibleName(QStringLiteral("Número de página"));
    pageEdit->setAccessibleDescription(pageEdit->toolTip());
    pageEdit->setMaximumWidth(50);
    // With a validator, returnPressed() is held back until the text is acceptable, so an empty box
    // or 0 does nothing. The upper limit is not the page count, so goToPage can receive a page
    // past the end.
    pageEdit->setValidator(new QIntValidator(1, 999999, pageEdit));
    QObject::connect(pageEdit, &QLineEdit::returnPressed, &bar, [this] {
        // The box counts from 1 and the command from 0: typing 3 asks for page 2.
        platform::guarded([&] { commands_.goToPage(pageEdit->text().toInt() - 1); });
    });
    bar.addWidget(pageEdit);
    needPages_.append(pageEdit);
    pageCount = new QLabel(&bar);
    pageCount->setObjectName(QStringLiteral("lblPageCount"));
    pageCount->setAccessibleName(QStringLiteral("Total de páginas"));
    bar.addWidget(pageCount);
    button(bar, "btnNext", QStringLiteral("▶"), QStringLiteral("Página siguiente (AvPág)"), c.nextPage);
    button(bar, "btnLast", QStringLiteral("▶|"), QStringLiteral("Última página (Fin)"), c.lastPage);
}

void PreviewToolBars::buildToolsMenu(QToolButton& tools) {
    auto* menu = new QMenu(&tools);
    menu->setObjectName(QStringLiteral("mnuTools"));
    const auto add = [this, menu](const QString& text, const std::function<void()>& command) {
        // Unlike button(), this calls the function without testing it, so the commands used in
        // this menu must be set. The window is the context object, which ends the connection when
        // the window goes.
        menu->addAction(text, &window_, [command] { platform::guarded([&] { command(); }); });
    };
    add(QStringLiteral("Página completa"), commands_.zoomWholePage);
    add(QStringLiteral("Ancho de página"), commands_.zoomPageWidth);
    add(QStringLiteral("Tamaño real (100 %)"), [this] { commands_.zoomPercent(100); });
    menu->addSeparator();
    add(QStringLiteral("Índice de páginas"), commands_.toggleOutline);
    // setMenu() does not take ownership; the menu is freed because the button was given as its
    // parent.
    tools.setMenu(menu);
}

// Widgets outside the list, such as the zoom box, Open and Close, keep their state.
void PreviewToolBars::setPagesShown(bool shown) {
    for (QWidget* widget : std::as_const(needPages_))
        widget->setEnabled(shown);
}

void PreviewToolBars::showZoom(int mode, int percent) {
    // Modes 0 and 1 are also the rows of the two page modes; other modes look the percentage up in
    // the item data, so 150 gives row 7 and a value that is not a step, such as 110, gives -1.
    const int index = mode == 0 ? 0 : mode == 1 ? 1 : zoomBox->findData(percent);
    if (index >= 0)
        zoomBox->setCurrentIndex(index);
    else
        zoomBox->setEditText(QStringLiteral("%1%").arg(percent));
}

} // namespace report
