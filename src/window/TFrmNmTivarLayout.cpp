// Construction of the chain window. Positions and sizes are pixels at 96 dots per inch, left and top
// relative to the parent; they grow with the screen's resolution.

#include "data/TDtmNmTivar.h"
#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/DBLookupComboBox.h"
#include "platform/controls/StandardIcon.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/EventGuard.h"
#include "report/TDtmReporte.h"
#include "suite/controls/TWInfoAyuda.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWPField.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/session/SessionGlobals.h"
#include "window/TFrmNmTivar.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

namespace {

const QString kCaption = QStringLiteral("GESTION Y ADMON. DE REC. HUMANOS - Nómina - Cadena de Tralados");
const QString kFormTitle = QStringLiteral("Cadena de Traslados");
const QString kFormName = QStringLiteral("FrmNmTivar");

// The edit panel's left, top and right margins in the record area.
constexpr int kPanelLeft = 16;
constexpr int kPanelTop = 8;
constexpr int kPanelWidth = 737;
constexpr int kPanelHeight = 225;
constexpr int kPanelRight = 13;
constexpr int kPanelBottom = 10; // below the panel in the designed 243-pixel record area
constexpr int kDescriptionWidth = 473;
constexpr int kFlagLeft = 592; // the executed flag and its caption, right of the description
constexpr int kLinesWidth = 713;
constexpr int kLinesHeight = 124;
constexpr int kLinesNavigatorLeft = 458; // under the right end of the lines
constexpr int kLinesNavigatorTop = 191;

SClientDataSet* frameDataSet(QObject* owner, const QString& name, const QString& provider,
                             SDCOMConnection* connection) {
    auto* dataSet = new SClientDataSet(owner, name);
    dataSet->setProviderName(provider);
    dataSet->setRemoteServer(connection);
    dataSet->setCompany(0);
    dataSet->setSAuditFields(false);
    return dataSet;
}

QLabel* caption(QWidget* parent, const QString& name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

platform::DBEdit* fieldEdit(QWidget* parent, const QString& name, platform::DataSource* source,
                            const QString& field) {
    auto* edit = new platform::DBEdit(parent);
    edit->setObjectName(name);
    edit->setDataSource(source);
    edit->setDataField(field);
    return edit;
}

// Delete and Ctrl+Delete in the line grid delete its line, not the chain.
bool isLineDeleteKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Delete &&
           (key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::ControlModifier ||
            key.modifiers() == Qt::KeypadModifier);
}

} // namespace

TFrmNmTivar::TFrmNmTivar(QWidget* parent)
    : TfrmFormaMaestro(parent) {
    buildWindow();
}

void TFrmNmTivar::place(QWidget* widget, int left, int top, int width, int height) const {
    widget->move(scaled(left), scaled(top));
    if (width >= 0 && height >= 0)
        widget->resize(scaled(width), scaled(height));
}

void TFrmNmTivar::buildWindow() {
    setObjectName(kFormName);
    setWindowTitle(kCaption);
    setWindowIcon(platform::standardIcon(QStyle::SP_FileDialogDetailedView));
    place(this, 353, 251);
    WInfoAyuda = new TWInfoAyuda(this);
    WInfoAyuda->setObjectName(QStringLiteral("WInfoAyuda"));
    buildFrameSettings();
    buildEditPanel();
    setTabOrders();
    setAccessibleNames();
    connectCommands();
}

void TFrmNmTivar::buildFrameSettings() {
    DBGFrm->setColumns({{QStringLiteral("COD_CADE"), {}, scaled(64)},
                        {QStringLiteral("DES_CADE")},
                        {QStringLiteral("dtfEjeCuta"), {}, scaled(64)}});
    // The description takes the room the other two leave.
    DBGFrm->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBQbe1->SQLUpperCase = true;
    DBQbe1->ExcluirCampos = {QStringLiteral("cod_empr"), QStringLiteral("COD_CONS"),
                             QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};
    NotasWendax->TituloForma = kFormTitle;
    NotasWendax->Forma = kFormName;
    WNvgdrFrm->setHints({});
    DBEUsuario->setMaxLength(0);
    qryError = frameDataSet(this, QStringLiteral("qryError"), QStringLiteral("DtsPError"), DCOMCnction);
    QryGnUempr = frameDataSet(this, QStringLiteral("QryGnUempr"), QStringLiteral("DtsPGnUempr"), DCOMCnction);
}

void TFrmNmTivar::buildEditPanel() {
    QWidget* area = ScBFrm->widget();
    Pnl1 = new QFrame(area);
    Pnl1->setObjectName(QStringLiteral("Pnl1"));
    Pnl1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    place(Pnl1, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    // The scroll area scrolls rather than squeeze the panel; the panel follows the area's right edge.
    area->setMinimumSize(Pnl1->geometry().right() + 1, Pnl1->geometry().bottom() + 1);
    area->installEventFilter(this);
    buildHeaderControls();
    buildLines();
    buildPicker();
}

void TFrmNmTivar::buildHeaderControls() {
    WNotas = new TWNotas(Pnl1);
    WNotas->setObjectName(QStringLiteral("WNotas"));
    WNotas->TituloForma = kFormTitle;
    WNotas->Forma = kFormName;
    WNotas->setToolTip(QStringLiteral("Notas / Alertas"));
    WNotas->setAutoRaise(true);
    WNotas->setIcon(platform::standardIcon(QStyle::SP_FileDialogInfoView));
    WNotas->setIconSize(QSize(16, 16));
    place(WNotas, 82, 18, 28, 28);

    DBEdit1 = fieldEdit(Pnl1, QStringLiteral("DBEdit1"), dtsFrm, QStringLiteral("COD_CADE"));
    place(DBEdit1, 16, 24, 64, 22);
    DBEdit1->setEnabled(false);
    QPalette grey = DBEdit1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        grey.setColor(group, QPalette::Base, QColor(233, 233, 233));
        // The number is data, not a dimmed caption: dark enough to read on the grey (8:1).
        grey.setColor(group, QPalette::Text, QColor(68, 68, 68));
    }
    DBEdit1->setPalette(grey);
    Label1 = caption(Pnl1, QStringLiteral("Label1"), QStringLiteral("Cadena"), DBEdit1);
    place(Label1, 16, 8);

    DBEdit2 = fieldEdit(Pnl1, QStringLiteral("DBEdit2"), dtsFrm, QStringLiteral("DES_CADE"));
    place(DBEdit2, 112, 24, kDescriptionWidth, 22);
    Label2 = caption(Pnl1, QStringLiteral("Label2"), QStringLiteral("Descripción"), DBEdit2);
    place(Label2, 112, 8);

    dblkcbbdtfEjeCuta = new platform::DBLookupComboBox(Pnl1);
    dblkcbbdtfEjeCuta->setObjectName(QStringLiteral("dblkcbbdtfEjeCuta"));
    dblkcbbdtfEjeCuta->setDataSource(dtsFrm);
    dblkcbbdtfEjeCuta->setDataField(QStringLiteral("dtfEjeCuta"));
    place(dblkcbbdtfEjeCuta, kFlagLeft, 24, 49, 22);
    Label3 = caption(Pnl1, QStringLiteral("Label3"), QStringLiteral("Ejecutado"), dblkcbbdtfEjeCuta);
    place(Label3, kFlagLeft, 8);
}

void TFrmNmTivar::buildLines() {
    DBGDetalle = new platform::DBGrid(Pnl1);
    DBGDetalle->setObjectName(QStringLiteral("DBGDetalle"));
    place(DBGDetalle, 16, 61, kLinesWidth, kLinesHeight);
    // Wider than the 64 pixels of old: surnames, names and contract numbers showed cut.
    DBGDetalle->setColumns({{QStringLiteral("COD_CONS"), {}, scaled(80)},
                            {QStringLiteral("COD_EMPL"), {}, scaled(110), true},
                            {QStringLiteral("DtfApeEmpl"), {}, scaled(220)},
                            {QStringLiteral("DtfNomEmpl"), {}, scaled(130)},
                            {QStringLiteral("NRO_CONT"), {}, scaled(90)}});
    QFont titles(QStringLiteral("Arial"));
    titles.setPointSize(8);
    DBGDetalle->horizontalHeader()->setFont(titles);
    // The surname takes the room the other columns leave, as the description does in the list.
    DBGDetalle->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    DBGDetalle->onEditButtonClick = [this] { DBGDetalleEditButtonClick(DBGDetalle); };
    DBGDetalle->installEventFilter(this);
    // An identification typed at once after Insert goes into the identification.
    DBGDetalle->setNewRowColumn(QStringLiteral("COD_EMPL"));

    WNavegador1 = new TWNavegador(Pnl1);
    WNavegador1->setObjectName(QStringLiteral("WNavegador1"));
    WNavegador1->setVisibleButtons(platform::DBNavigator::allButtons() & ~platform::DBNavigator::Refresh);
    WNavegador1->setFlat(true);
    place(WNavegador1, kLinesNavigatorLeft, kLinesNavigatorTop, 270, 29);
    WNavegador1->deleteQuestion = [this] { return lineDeleteQuestion(); };
}

void TFrmNmTivar::buildPicker() {
    WPField1 = new TWPField(Pnl1);
    WPField1->setObjectName(QStringLiteral("WPField1"));
    WPField1->setIcon(platform::standardIcon(QStyle::SP_FileDialogContentsView));
    WPField1->setVisible(false);
    WPField1->Titulo = QStringLiteral(" Lista de Valores");
    WPField1->DataBaseName = QStringLiteral("DBWendax");
    // The value list runs its query on the window's connection.
    WPField1->RemoteServer = DCOMCnction;
    WPField1->AssignSQL = [this](QObject* sender) { WPField1AssignSQL(sender); };
    place(WPField1, 424, 192, 28, 28);
}

void TFrmNmTivar::setTabOrders() {
    // DBEdit1 is disabled and takes no focus; the order runs description, flag, lines, navigator and
    // the notes last, so that entering the record lands on the description.
    WNotas->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(DBEdit1, DBEdit2);
    QWidget::setTabOrder(DBEdit2, dblkcbbdtfEjeCuta);
    QWidget::setTabOrder(dblkcbbdtfEjeCuta, DBGDetalle);
    QWidget::setTabOrder(DBGDetalle, WNavegador1);
    // A navigator takes no focus itself: the order goes on from its last button. The company comes
    // after the record, as it does after the list.
    QWidget::setTabOrder(WNavegador1->button(platform::DBNavigator::Refresh), WNotas);
    QWidget::setTabOrder(WNotas, cmbEmpresa);
}

void TFrmNmTivar::setAccessibleNames() {
    DBGFrm->setAccessibleName(QStringLiteral("Lista de cadenas"));
    ScBFrm->setAccessibleName(QStringLiteral("Cadena"));
    DBEdit1->setAccessibleName(QStringLiteral("Número de cadena"));
    DBEdit2->setAccessibleName(QStringLiteral("Descripción de la cadena"));
    dblkcbbdtfEjeCuta->setAccessibleName(QStringLiteral("Ejecutado"));
    WNotas->setAccessibleName(QStringLiteral("Notas / alertas de la cadena"));
    DBGDetalle->setAccessibleName(QStringLiteral("Líneas de la cadena"));
    DBGDetalle->setAccessibleDescription(
        QStringLiteral("En la columna Identificación, %1 abre la lista de valores de empleados")
            .arg(platform::DBGrid::editButtonKey()));
    WNavegador1->setAccessibleName(QStringLiteral("Navegador de líneas"));
    WPField1->setAccessibleName(QStringLiteral("Lista de valores de empleados"));
    WPField1->setAccessibleDescription(QStringLiteral("Tecla: %1").arg(platform::DBGrid::editButtonKey()));
}

void TFrmNmTivar::connectCommands() {
    const auto command = [this](QObject* sender, void (TFrmNmTivar::*handler)(QObject*)) {
        return [this, sender, handler] {
            platform::guarded([this, sender, handler] { (this->*handler)(sender); });
        };
    };
    connect(spbPreview, &QToolButton::clicked, this, command(spbPreview, &TFrmNmTivar::spbPreviewClick));
    connect(spbReporte, &QToolButton::clicked, this, command(spbReporte, &TFrmNmTivar::spbReporteClick));
    connect(Imprimir3, &QAction::triggered, this, command(Imprimir3, &TFrmNmTivar::Imprimir3Click));
    connect(Imprimir1, &QAction::triggered, this, command(Imprimir1, &TFrmNmTivar::Imprimir1Click));
    connect(PrepararPgina1, &QAction::triggered, this,
            command(PrepararPgina1, &TFrmNmTivar::PrepararPgina1Click));
    connect(WPField1, &QToolButton::clicked, this, command(WPField1, &TFrmNmTivar::WPField1Click));
}

// What the window's resource names in the modules that exist before it.
void TFrmNmTivar::linkModules(TDtmNmTivar* data, TDtmReporte* report) {
    data_ = data;
    report_ = report;
    if (data) {
        data->linkWindow(DCOMCnction, CdsGnEmpre, QryConsulta);
        dtsFrm->setDataSet(data->QryNmTivar);
        WNotas->setDataSet(data->QryNmTivar);
        DBGDetalle->setDataSource(data->DtsDetNmTivar);
        WNavegador1->setDataSource(data->DtsDetNmTivar);
        WPField1->DataSet = data->QryDetNmTivar;
        setNumberedColumn(QStringLiteral("COD_CADE"),
                          QStringLiteral("La cadena quedó grabada con el número %1"));
        StatusTexts texts;
        texts.saved = QStringLiteral("Cadena %1 grabada");
        texts.noneInFilter = QStringLiteral("Ninguna cadena pasa el filtro");
        texts.none = QStringLiteral("No hay cadenas en esta empresa");
        setStatusTexts(texts);
        setRefusalTexts(
            QStringLiteral("La cadena %1 fue borrada en otra estación de trabajo; no se grabó nada."),
            QStringLiteral("La cadena %1 fue modificada o reemplazada en otra estación de trabajo después de "
                           "que usted la leyó; no se grabó nada. Refresque los datos y repita los cambios."),
            QStringLiteral("Otra estación de trabajo agregó líneas a la cadena %1 después de que usted la "
                           "leyó; no se borró nada. Refresque los datos para verlas."));
        addDetailDataSet(data->QryDetNmTivar, QStringLiteral("COD_CONS"));
    }
    if (report)
        report->linkWindow(DCOMCnction, dtsFrm, this, [window = QPointer<TFrmNmTivar>(this)] {
            return window ? window->CodiUsua() : gStCodiUsua;
        });
}

// At the designed size the panel, the lines and their navigator keep their designed places; a larger
// record area widens the panel and gives the extra width and height to the lines, with the navigator
// under their right end, and the extra width to the description too (the flag beside it).
void TFrmNmTivar::stretchEditPanel() {
    const QSize area = ScBFrm->widget()->size();
    const int width = std::max(scaled(kPanelWidth), area.width() - Pnl1->x() - scaled(kPanelRight));
    const int height = std::max(scaled(kPanelHeight), area.height() - Pnl1->y() - scaled(kPanelBottom));
    Pnl1->resize(width, height);
    const int wider = width - scaled(kPanelWidth);
    const int taller = height - scaled(kPanelHeight);
    // The description shows more of its 100 characters, as far as they need.
    const int longest = DBEdit2->fontMetrics().averageCharWidth() * 100;
    const int description = std::clamp(scaled(kDescriptionWidth) + wider, scaled(kDescriptionWidth),
                                       std::max(scaled(kDescriptionWidth), longest));
    DBEdit2->resize(description, DBEdit2->height());
    const int flagShift = description - scaled(kDescriptionWidth);
    dblkcbbdtfEjeCuta->move(scaled(kFlagLeft) + flagShift, dblkcbbdtfEjeCuta->y());
    Label3->move(scaled(kFlagLeft) + flagShift, Label3->y());
    DBGDetalle->resize(scaled(kLinesWidth) + wider, scaled(kLinesHeight) + taller);
    WNavegador1->move(scaled(kLinesNavigatorLeft) + wider, scaled(kLinesNavigatorTop) + taller);
}

bool TFrmNmTivar::eventFilter(QObject* watched, QEvent* event) {
    if (ScBFrm && watched == ScBFrm->widget() && event->type() == QEvent::Resize)
        stretchEditPanel();
    if (watched == DBGDetalle && event->type() == QEvent::KeyPress &&
        isLineDeleteKey(*static_cast<QKeyEvent*>(event))) {
        platform::guarded([this] { deleteLine(); });
        return true;
    }
    return TfrmFormaMaestro::eventFilter(watched, event);
}
