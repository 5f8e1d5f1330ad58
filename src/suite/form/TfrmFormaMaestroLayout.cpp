// Construction of the master form's frame. Sizes are those of the frame at 96 dots per inch with a
// client area of 784 x 387; they grow with the screen's resolution.

#include "platform/controls/DBEdit.h"
#include "platform/controls/StandardIcon.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/EventGuard.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/form/RecordCommands.h"
#include "suite/form/TfrmFormaMaestro.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>

namespace {

// QFrame draws no border until a shape is set, so the panel is a plain container. `parent` owns
// it; the name is its object name, by which findChild and style sheets can reach it.
QWidget* panel(QWidget* parent, const QString& name) {
    auto* w = new QFrame(parent);
    w->setObjectName(name);
    return w;
}

// An icon button: its name is what it does, its description the key that does the same.
QToolButton* toolButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon,
                        const QString& what, const QString& key = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(platform::standardIcon(icon));
    // With a key the tooltip reads "Grabar los cambios (Ctrl+S)", without one just "Grabar los
    // cambios". The key is only text here: the button registers no shortcut for it.
    b->setToolTip(key.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, key));
    b->setAccessibleName(what);
    b->setAccessibleDescription(key.isEmpty() ? what : QStringLiteral("Tecla: %1").arg(key));
    b->setAutoRaise(true);
    // Reached by Tab like any other control; a click leaves the focus where it was.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The audit columns are shown, not edited: the edit follows the source's current row, refuses
// typing, and takes the focus neither by Tab nor by a click.
platform::DBEdit* auditEdit(QWidget* parent, const QString& name, platform::DataSource* source,
                            const QString& field) {
    auto* e = new platform::DBEdit(parent);
    e->setObjectName(name);
    e->setDataSource(source);
    e->setDataField(field);
    e->setMaxLength(0);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

int TfrmFormaMaestro::scaled(int pixels) const {
    // Dividing by 96.0 keeps the fraction until qRound: at 96 dpi 65 stays 65, at 120 dpi it is
    // 81.25 and becomes 81, at 144 dpi 23 is 34.5 and becomes 35.
    return qRound(pixels * logicalDpiX() / 96.0);
}

// The order matters. The data components come first because the panels hand `dtsFrm` to the grid,
// the navigator and the audit edits; the menu comes before the layout that takes it; the
// accessible names and the connections come last because they dereference the widgets that the
// panels create. Every component is a child of the form and is destroyed with it.
void TfrmFormaMaestro::buildComponents() {
    setObjectName(QStringLiteral("frmFormaMaestro"));
    DCOMCnction = new SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
    CdsGnEmpre = new SClientDataSet(this, QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre->setProviderName(QStringLiteral("DtsPGnUempr"));
    CdsGnEmpre->setRemoteServer(DCOMCnction);
    QryConsulta = new SClientDataSet(this, QStringLiteral("QryConsulta"));
    QryConsulta->setProviderName(QStringLiteral("DtsPConsulta"));
    QryConsulta->setRemoteServer(DCOMCnction);
    // No data set is attached at this point: the controls are bound to the source, so they can be
    // built before the master is known.
    dtsFrm = new platform::DataSource(this);
    dtsFrm->setObjectName(QStringLiteral("dtsFrm"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildMenu();
    root->setMenuBar(MMnFrm);
    root->addWidget(buildTopPanel());
    // The stretch of 1 gives the main panel all the height the window gains; the top panel's
    // height is fixed.
    root->addWidget(buildMainPanel(), 1);
    // The 387 is the client area without the menu bar. The bar lies inside this layout, so its
    // height is added or the panels would lose that much.
    resize(scaled(784), scaled(387) + MMnFrm->sizeHint().height());
    setAccessibleNames();
    connectControls();
}

// Names that a screen reader says for the frame's controls; the derived forms name their own.
void TfrmFormaMaestro::setAccessibleNames() {
    // These controls are named here because nothing else in the frame names them; the tool buttons
    // already got their names in toolButton().
    DBGFrm->setAccessibleName(QStringLiteral("Lista de registros"));
    ScBFrm->setAccessibleName(QStringLiteral("Registro"));
    DBQbe1->setAccessibleName(QStringLiteral("Filtrar"));
    WNvgdrFrm->setAccessibleName(QStringLiteral("Navegador de registros"));
    NotasWendax->setAccessibleName(QStringLiteral("Notas / alertas"));
    NotasWendax->setAccessibleDescription(QStringLiteral("Tecla: Ctrl+Mayús+N"));
    NotasWendax->setToolTip(QStringLiteral("Notas / alertas (Ctrl+Mayús+N)"));
    DBEUsuario->setAccessibleName(QStringLiteral("Usuario de la última modificación"));
    DBEHora->setAccessibleName(QStringLiteral("Fecha de la última modificación"));
    cmbEmpresa->setAccessibleName(QStringLiteral("Empresa"));
    LblModo->setAccessibleName(QStringLiteral("Modo"));
    LblMensaje->setAccessibleName(QStringLiteral("Mensaje"));
    LblAviso->setAccessibleName(QStringLiteral("Cambios de otras estaciones de trabajo"));
    LblFiltro->setAccessibleName(QStringLiteral("Filtro activo"));
    LblRegistro->setAccessibleName(QStringLiteral("Posición en la lista"));
    MMnFrm->setAccessibleName(QStringLiteral("Menú"));
}

void TfrmFormaMaestro::buildMenu() {
    MMnFrm = new QMenuBar(this);
    MMnFrm->setObjectName(QStringLiteral("MMnFrm"));
    Archivo1 = MMnFrm->addMenu(QStringLiteral("&Archivo"));
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    // Adds to `Archivo1`, which must exist before the first call. The order of the calls is the
    // order in the menu.
    const auto action = [this](const QString& name, const QString& text) {
        QAction* a = Archivo1->addAction(text);
        a->setObjectName(name);
        return a;
    };
    Imprimir3 = action(QStringLiteral("Imprimir3"), QStringLiteral("&Imprimir"));
    PrepararPgina1 = action(QStringLiteral("PrepararPgina1"), QStringLiteral("&Preparar página..."));
    Imprimir1 = action(QStringLiteral("Imprimir1"), QStringLiteral("&Vista previa del reporte"));
    Archivo1->addSeparator();
    Salir1 = action(QStringLiteral("Salir1"), QStringLiteral("&Salir"));
    // Called after the file menu is in the bar, so the menus stand as Archivo, Registro, Ayuda.
    buildRecordMenu();
}

// The keys themselves are the form's (RecordCommands): the menu shows them after a tab and runs the
// same command, so a key pressed in a grid or an editor still reaches that control first.
void TfrmFormaMaestro::buildRecordMenu() {
    const auto add = [this](QMenu* menu, const RecordCommands::Entry& e) {
        // Qt draws what follows the tab in the menu's shortcut column without registering a
        // shortcut. Calling setShortcut as well would let the menu take the key before the focused
        // control sees it.
        QAction* a = menu->addAction(e.caption + u'\t' + e.key);
        // The name carries the command's numeric value, so a command with value 3 gives "Accion3".
        // Reordering the enumeration renames the actions for whoever looks them up by name.
        a->setObjectName(QStringLiteral("Accion") + QString::number(int(e.command)));
        a->setStatusTip(e.description);
        // The command is copied into the slot because `e` is a reference that need not outlive
        // this call. `commands_` is read when the action is triggered, so it need not exist yet
        // while the menu is built.
        connect(a, &QAction::triggered, this, [this, command = e.command] {
            platform::guarded([this, command] { commands_->run(command); });
        });
        return a;
    };
    Registro1 = MMnFrm->addMenu(QStringLiteral("&Registro"));
    Registro1->setObjectName(QStringLiteral("Registro1"));
    for (const RecordCommands::Entry& e : RecordCommands::recordEntries()) {
        add(Registro1, e);
        // The separators hang on these two commands, not on positions, so entries can be added
        // around them without moving the groups. If one of them ends the list, QMenu hides the
        // trailing separator by default.
        if (e.command == RecordCommands::Command::Cancel || e.command == RecordCommands::Command::Notes)
            Registro1->addSeparator();
    }
    Ayuda1 = MMnFrm->addMenu(QStringLiteral("A&yuda"));
    Ayuda1->setObjectName(QStringLiteral("Ayuda1"));
    add(Ayuda1, RecordCommands::entry(RecordCommands::Command::Keys));
}

QWidget* TfrmFormaMaestro::buildTopPanel() {
    GridPanel1 = panel(this, QStringLiteral("GridPanel1"));
    GridPanel1->setFixedHeight(scaled(65));
    auto* row = new QHBoxLayout(GridPanel1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(scaled(1));

    PnlMenu = panel(GridPanel1, QStringLiteral("PnlMenu"));
    auto* buttons = new QHBoxLayout(PnlMenu);
    buttons->setContentsMargins(scaled(4), scaled(4), scaled(4), scaled(4));
    buttons->setSpacing(scaled(2));
    spbReporte = toolButton(PnlMenu, QStringLiteral("spbReporte"), QStyle::SP_FileDialogDetailedView,
                            QStringLiteral("Reporte"));
    spbPreview = toolButton(PnlMenu, QStringLiteral("spbPreview"), QStyle::SP_FileDialogContentsView,
                            QStringLiteral("Vista previa"));
    spbGrabar = toolButton(PnlMenu, QStringLiteral("spbGrabar"), QStyle::SP_DialogSaveButton,
                           QStringLiteral("Grabar los cambios"), QStringLiteral("Ctrl+S"));
    spbVista = toolButton(PnlMenu, QStringLiteral("spbVista"), QStyle::SP_FileDialogListView,
                          QStringLiteral("Ver la lista o el registro"), QStringLiteral("F3"));
    // Being checkable, the button passes its new state with clicked(): checked asks for the record
    // view, unchecked for the list. See connectControls().
    spbVista->setCheckable(true);
    DBQbe1 = new TWSDBQbe(PnlMenu);
    DBQbe1->setObjectName(QStringLiteral("DBQbe1"));
    DBQbe1->setText(QStringLiteral("Filtrar"));
    DBQbe1->setToolTip(QStringLiteral("Filtrar las cadenas por ejemplo (Ctrl+Mayús+F)"));
    DBQbe1->setAccessibleDescription(QStringLiteral("Tecla: Ctrl+Mayús+F"));
    // The audit columns that every master carries, by what they mean to a clerk.
    DBQbe1->Titulos = {{QStringLiteral("ACT_USUA"), QStringLiteral("Usuario que modificó")},
                       {QStringLiteral("ACT_HORA"), QStringLiteral("Fecha de modificación")},
                       {QStringLiteral("ACT_ESTA"), QStringLiteral("Estado de modificación")}};
    WNvgdrFrm = new TWNavegador(PnlMenu);
    WNvgdrFrm->setObjectName(QStringLiteral("WNvgdrFrm"));
    WNvgdrFrm->setDataSource(dtsFrm);
    NotasWendax = new TWNotas(PnlMenu);
    NotasWendax->setObjectName(QStringLiteral("NotasWendax"));
    // This list gives the order from left to right. Qt's default Tab order follows creation
    // instead, so the controls are created above in the same order; move one in both places. The
    // element type is spelled out because the pointers are of different classes.
    for (QWidget* w : std::initializer_list<QWidget*>{spbReporte, spbPreview, spbGrabar, spbVista, DBQbe1,
                                                      WNvgdrFrm, NotasWendax})
        buttons->addWidget(w);
    // Takes the spare width, so the controls stay together at the left.
    buttons->addStretch(1);
    // The stretches 597 and 186, plus the spacing of 1 between the panels, make up the frame's
    // width of 784. A wider window shares its width in the same proportion, as far as the panels'
    // minimum sizes allow.
    row->addWidget(PnlMenu, 597);

    PnlWendax = panel(GridPanel1, QStringLiteral("PnlWendax"));
    auto* logo = new QHBoxLayout(PnlWendax);
    logo->setContentsMargins(0, 0, 0, 0);
    ImgWendax = label(PnlWendax, QStringLiteral("ImgWendax"));
    ImgWendax->setFixedHeight(scaled(61));
    ImgWendax->setAlignment(Qt::AlignCenter);
    logo->addWidget(ImgWendax);
    row->addWidget(PnlWendax, 186);
    return GridPanel1;
}

QWidget* TfrmFormaMaestro::buildMainPanel() {
    PnlFrmPrncpal = panel(this, QStringLiteral("PnlFrmPrncpal"));
    auto* outer = new QVBoxLayout(PnlFrmPrncpal);
    outer->setContentsMargins(scaled(1), scaled(1), scaled(1), scaled(1));
    Panel2 = panel(PnlFrmPrncpal, QStringLiteral("Panel2"));
    outer->addWidget(Panel2);
    auto* column = new QVBoxLayout(Panel2);
    column->setContentsMargins(scaled(2), scaled(2), scaled(2), scaled(2));
    column->setSpacing(0);

    PnlGrdFrm = new QStackedWidget(Panel2);
    PnlGrdFrm->setObjectName(QStringLiteral("PnlGrdFrm"));
    PnlGrdFrm->setContentsMargins(scaled(6), scaled(6), scaled(6), scaled(6));
    DBGFrm = new TWendaxDBgrid(PnlGrdFrm);
    DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
    DBGFrm->setDataSource(dtsFrm);
    DBGFrm->setReadOnly(true);
    // The form sees the grid's events before the grid does, in eventFilter().
    DBGFrm->installEventFilter(this);
    ScBFrm = new QScrollArea(PnlGrdFrm);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    // The record's controls take the focus, not the area around them.
    ScBFrm->setFocusPolicy(Qt::NoFocus);
    // Makes the inner widget fill the viewport and grow with it; otherwise it would keep its own
    // size, and a layout placed in it later would not follow the window.
    ScBFrm->setWidgetResizable(true);
    // Created without a parent because setWidget() below takes ownership of it.
    auto* record = new QWidget;
    record->setObjectName(QStringLiteral("ScBFrmArea"));
    ScBFrm->setWidget(record);
    // The first page added becomes the current one, so the form starts in the list view.
    PnlGrdFrm->addWidget(DBGFrm);
    PnlGrdFrm->addWidget(ScBFrm);
    // Only the views stretch; the audit and status panels below have fixed heights. Both are built
    // as children of `Panel2`, so it must exist before they are.
    column->addWidget(PnlGrdFrm, 1);
    column->addWidget(buildAuditPanel());
    column->addWidget(buildStatusPanel());
    return PnlFrmPrncpal;
}

QWidget* TfrmFormaMaestro::buildAuditPanel() {
    pnlAuditor = panel(Panel2, QStringLiteral("pnlAuditor"));
    pnlAuditor->setFixedHeight(scaled(38));
    auto* row = new QHBoxLayout(pnlAuditor);
    row->setContentsMargins(scaled(8), scaled(4), scaled(8), scaled(4));
    DBEUsuario = auditEdit(pnlAuditor, QStringLiteral("DBEUsuario"), dtsFrm, QStringLiteral("ACT_USUA"));
    DBEHora = auditEdit(pnlAuditor, QStringLiteral("DBEHora"), dtsFrm, QStringLiteral("ACT_HORA"));
    // Room for a whole date and time, seconds included.
    DBEHora->setMinimumWidth(DBEHora->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) +
                             scaled(12));
    // Unlike the two edits, this label is not bound to `dtsFrm`: its text has to be set whenever
    // the row changes.
    LblEstado = label(pnlAuditor, QStringLiteral("LblEstado"));
    row->addWidget(label(pnlAuditor, QStringLiteral("LblUsuario"), QStringLiteral("Usuario:")));
    row->addWidget(DBEUsuario);
    row->addWidget(label(pnlAuditor, QStringLiteral("LblHora"), QStringLiteral("Fecha:")));
    row->addWidget(DBEHora);
    row->addWidget(label(pnlAuditor, QStringLiteral("LblEstadoTitulo"), QStringLiteral("Estado:")));
    // The stretch pushes the company selector to the right edge.
    row->addWidget(LblEstado, 1);
    // The company is the session's, not the record's: it sits apart at the right.
    cmbEmpresa = new TWsCmbCodigo(pnlAuditor);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setToolTip(QStringLiteral("Empresa"));
    cmbEmpresa->setMinimumWidth(scaled(180));
    row->addWidget(label(pnlAuditor, QStringLiteral("LblEmpresa"), QStringLiteral("Empresa:")));
    row->addWidget(cmbEmpresa);
    return pnlAuditor;
}

QWidget* TfrmFormaMaestro::buildStatusPanel() {
    PnlStatus = panel(Panel2, QStringLiteral("PnlStatus"));
    PnlStatus->setFixedHeight(scaled(23));
    auto* row = new QHBoxLayout(PnlStatus);
    row->setContentsMargins(scaled(8), 0, scaled(8), 0);
    LblModo = label(PnlStatus, QStringLiteral("LblModo"));
    LblMensaje = label(PnlStatus, QStringLiteral("LblMensaje"));
    LblFiltro = label(PnlStatus, QStringLiteral("LblFiltro"));
    LblRegistro = label(PnlStatus, QStringLiteral("LblRegistro"));
    // What other workstations changed, and whether their notices arrive: beside the command's message.
    LblAviso = label(PnlStatus, QStringLiteral("LblAviso"));
    // A long message gives way rather than push the count out of sight.
    for (QLabel* l : {LblMensaje, LblAviso, LblFiltro})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LblFiltro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(LblModo);
    row->addSpacing(scaled(12));
    row->addWidget(LblMensaje, 2);
    row->addWidget(LblAviso, 2);
    row->addWidget(LblFiltro, 1);
    row->addSpacing(scaled(12));
    row->addWidget(LblRegistro);
    return PnlStatus;
}

void TfrmFormaMaestro::connectControls() {
    // Ctrl+Tab moves on from any control, as it leaves a grid, so the clerk can always go back.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}) {
        // Shift+Tab may arrive as Backtab or as Tab with Shift, depending on the platform, so both
        // forms are registered, each with and without the other's modifier.
        auto* shortcut = new QShortcut(keys, this);
        // Works only while the focus is in this form or one of its children, so an embedded form
        // does not take the keys from its host's other controls.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // True for Ctrl+Tab alone. Ctrl+Shift+Tab fails on the modifier and both Backtab forms
        // fail on the key, so those three move backwards.
        const bool next = keys[0].key() == Qt::Key_Tab && !(keys[0].keyboardModifiers() & Qt::ShiftModifier);
        connect(shortcut, &QShortcut::activated, this, [this, next] { focusNextPrevChild(next); });
    }
    connect(spbGrabar, &QToolButton::clicked, this, [this] { platform::guarded([this] { save(); }); });
    // clicked() comes from the user and not from setChecked(), so code can set the button to match
    // the view without switching the view again.
    connect(spbVista, &QToolButton::clicked, this, [this](bool record) {
        platform::guarded([this, record] { record ? showRecordView() : showListView(); });
    });
    // A callable member, not a signal: assigning it again, for example in a derived form, replaces
    // this handler instead of adding one.
    DBGFrm->onDoubleClick = [this] { showRecordView(); };
    // Runs leave() and not close(), because an embedded form has to close its host's frame.
    connect(Salir1, &QAction::triggered, this, [this] { platform::guarded([this] { leave(); }); });
    // activated() is emitted only when the user picks an entry, so filling the selector or setting
    // its index from code does not start a company change. The call is virtual, so a derived
    // form's override runs.
    connect(cmbEmpresa, &QComboBox::activated, this,
            [this] { platform::guarded([this] { cmbEmpresaChange(cmbEmpresa); }); });
    connect(dtsFrm, &platform::DataSource::dataChange, this, [this] {
        platform::guarded([this] {
            updateStatus();
            updateAudit();
        });
    });
    // Rows that arrive after the first packet, or that other workstations saved, change the count the
    // status shows.
    connect(dtsFrm, &platform::DataSource::rowsFetched, this,
            [this] { platform::guarded([this] { updateStatus(); }); });
    connect(dtsFrm, &platform::DataSource::rowsMerged, this,
            [this] { platform::guarded([this] { updateStatus(); }); });
}
