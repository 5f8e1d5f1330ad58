/*
 * Builds and runs the modal list from which the user picks one row of a query. showList readies
 * CdsTmp, opens it on no rows, lets FormShow ask for the real ones and then enters the modal loop.
 * Accepting copies columns of the current row into FValores and, while a target data set is being
 * edited, into its fields. A search goes from edtBusqueda through edtBusquedaChange to
 * searchIndex_, which gives the row CdsTmp moves to; the grid and the navigator share CdsTmp
 * through Datos1. Globals link the dialog to its opener: titles and picker come in, the
 * double-click mark goes out.
 */
#include "valuelist/TCaptura.h"

#include "platform/controls/ScreenFit.h"
#include "platform/controls/StandardIcon.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MessageBox.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWPField.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/SqlTextChecks.h"
#include "valuelist/ValueListState.h"

#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Sized in pixels rather than points, so that the text keeps its proportion to the fixed pixel
// geometry whatever the screen's dots per inch.
QFont formFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QFrame* loweredPanel(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(geometry);
    return panel;
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption, QPoint at) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->move(at);
    l->adjustSize();
    return l;
}

QPushButton* panelButton(QWidget* parent, const QString& name, const QString& caption, int top,
                         QStyle::StandardPixmap glyph) {
    auto* b = new QPushButton(platform::standardIcon(glyph), caption, parent);
    b->setObjectName(name);
    b->setGeometry(26, top, 92, 29);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press the
    // focused one. With this off, Enter goes to the dialog's default button, BitBtnAceptar.
    b->setAutoDefault(false);
    return b;
}

QLabel* versionLabel(QWidget* parent, const QString& name, const QRect& geometry, bool boldItalic) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    QFont font = formFont(QStringLiteral("Arial"), 9);
    font.setBold(boldItalic);
    font.setItalic(boldItalic);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(palette);
    return l;
}

// Drawn at 138 by 48, the size of ImgWendax, so that the label's scaled contents do not stretch
// it.
QPixmap logo() {
    QPixmap pixmap(138, 48);
    pixmap.fill(QColor(0, 0, 128));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Wendax"));
    return pixmap;
}

// The value of a column converted to the type of the value the current row holds there; a null
// value gives no type to convert to (an invalid variant back).
QVariant searchValue(const platform::Field& field, const QString& text) {
    if (field.isTextual())
        return text;
    if (field.isNull())
        return {};
    // Text that does not fit the type raises a ConversionError here, which edtBusquedaChange
    // catches to restore the earlier text.
    return field.convert(text);
}

} // namespace

TCaptura::TCaptura(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Captura"));
    // CustomizeWindowHint drops the default title bar buttons and the title hint brings back the
    // bare title, so the window offers no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(formFont(QStringLiteral("MS Sans Serif"), 11));
    setBackgroundRole(QPalette::Button);
    setFixedSize(721, 409);

    // The data set and its source come before the widgets, because buildList hands Datos1 to the
    // grid and the navigator. The tab order and the accessible names come last, as they need the
    // finished controls.
    CdsTmp = new SClientDataSet(this, QStringLiteral("CdsTmp"));
    CdsTmp->setProviderName(QStringLiteral("DtsPTemporal"));
    CdsTmp->setCompany(0);
    CdsTmp->setSAuditFields(false);
    CdsTmp->afterOpen = [this](platform::DataSet& ds) { CdsTmpAfterOpen(&ds); };
    Datos1 = new platform::DataSource(this, CdsTmp);
    Datos1->setObjectName(QStringLiteral("Datos1"));

    buildPanels();
    buildSearchBar();
    buildList();
    setTabOrders();
    setAccessibleNames();

    // Exceptions must not travel through Qt's signal delivery, so the handler runs inside guarded,
    // as do the other handlers wired in this class.
    connect(Datos1, &platform::DataSource::dataChange, this,
            [this](platform::Field* field) { platform::guarded([&] { Datos1DataChange(Datos1, field); }); });
    // Gives Aceptar its starting state, before a first dataChange has arrived.
    Datos1DataChange(Datos1, nullptr);
}

TCaptura::~TCaptura() {
    // The search text lives as long as the module's dialog.
    gStBusqueda.clear();
}

void TCaptura::create() {}

void TCaptura::buildPanels() {
    Panel2 = loweredPanel(this, QStringLiteral("Panel2"), {565, 50, 145, 148});
    BitBtnAceptar = panelButton(Panel2, QStringLiteral("BitBtnAceptar"), QStringLiteral("Aceptar"), 13,
                                QStyle::SP_DialogOkButton);
    BitBtnAceptar->setDefault(true);
    // The button's OK result ends the dialog once its handler is over, whatever the handler reported.
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        platform::guarded([this] { BitBtnAceptarClick(BitBtnAceptar); });
        done(QDialog::Accepted);
    });
    BitBtn2 = panelButton(Panel2, QStringLiteral("BitBtn2"), QStringLiteral("Cancelar"), 44,
                          QStyle::SP_DialogCancelButton);
    // Ends exec() with Rejected and leaves FValores empty, so the opener keeps the caller's values
    // as they were.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    WSDBQbe1 = new TWSDBQbe(Panel2);
    WSDBQbe1->setObjectName(QStringLiteral("WSDBQbe1"));
    WSDBQbe1->setGeometry(26, 76, 92, 29);
    WSDBQbe1->setText(QStringLiteral("Query     "));
    WSDBQbe1->setToolTip(QStringLiteral("Query By Example"));
    WSDBQbe1->setIcon(platform::standardIcon(QStyle::SP_FileDialogContentsView));
    WSDBQbe1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    WSDBQbe1->PermiteFiltro = false;
    WSDBQbe1->Refrescar = true;
    WSDBQbe1->SQLUpperCase = true;
    BitBtn3 = panelButton(Panel2, QStringLiteral("BitBtn3"), QStringLiteral("Ayuda"), 107,
                          QStyle::SP_DialogHelpButton);

    sistemas = loweredPanel(this, QStringLiteral("sistemas"), {565, 199, 145, 117});
    ImgWendax = new QLabel(sistemas);
    ImgWendax->setObjectName(QStringLiteral("ImgWendax"));
    ImgWendax->setGeometry(3, 15, 138, 48);
    ImgWendax->setPixmap(logo());
    ImgWendax->setScaledContents(true);
    ImgWendax->setToolTip(QStringLiteral("Acerca de Wendax"));
    // As wide as the panel, about the same centre: "Versión 26.0 2026" does not fit the 67 pixels the
    // layout gives, and a label that sized itself to its text would grow the same way.
    LblVersion = versionLabel(sistemas, QStringLiteral("LblVersion"), {3, 83, 139, 12}, false);
    LblVersion->setAlignment(Qt::AlignCenter);
    LblNmVersion = versionLabel(sistemas, QStringLiteral("LblNmVersion"), {48, 94, 49, 11}, true);
    LblNmVersion->setText(QStringLiteral("Wendax"));
}

void TCaptura::buildSearchBar() {
    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("Campo"), {13, 7});
    CmbCampos = new TWsCmbCodigo(this);
    CmbCampos->setObjectName(QStringLiteral("CmbCampos"));
    CmbCampos->setGeometry(13, 23, 190, 21);
    CmbCampos->setDropDownCount(15);
    // activated fires only when the user picks an entry, so filling the box in FormShow does not
    // run CmbCamposClick. The index below hangs on currentIndexChanged instead, which also follows
    // changes made by code.
    connect(CmbCampos, &QComboBox::activated, this,
            [this] { platform::guarded([this] { CmbCamposClick(CmbCampos); }); });
    // Indexed at the first idle moment, once the list shows, its sorting on a worker thread: the
    // opening does not wait for it; a key typed before the values are read builds the index itself,
    // one typed while they are sorted waits for the worker.
    connect(CmbCampos, &QComboBox::currentIndexChanged, this, [this] {
        // Passing this as the context cancels the pending call if the dialog is destroyed before
        // the timer fires.
        QTimer::singleShot(0, this, [this] { platform::guarded([this] { indexChosenColumn(); }); });
    });

    Label4 = label(this, QStringLiteral("Label4"), QStringLiteral("Busqueda Incremental"), {203, 7});
    edtBusqueda = new QLineEdit(this);
    edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    edtBusqueda->setGeometry(203, 23, 356, 21);
    // The filter sees a key before the edit does: moveRow can take the row keys away from it, and
    // gStBusqueda can record the text as it was before the key.
    edtBusqueda->installEventFilter(this);
    // textChanged also fires for setText, unlike textEdited. SpeedButton1Click relies on this to
    // start its search, and so does the restoring of an earlier text.
    connect(edtBusqueda, &QLineEdit::textChanged, this,
            [this] { platform::guarded([this] { edtBusquedaChange(edtBusqueda); }); });

    Label5 = label(this, QStringLiteral("Label5"), QStringLiteral("Busqueda por Valor"), {560, 7});
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setGeometry(560, 23, 121, 21);

    LblSinCoincidencias = label(this, QStringLiteral("LblSinCoincidencias"), QString(), {13, 384});
    // Starting at 13, the label ends at 289, just short of WNavegador1 at 291, so a long search
    // text is cut off instead of running under the navigator.
    LblSinCoincidencias->setFixedWidth(276);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(681, 19, 28, 28);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(platform::standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { platform::guarded([this] { SpeedButton1Click(SpeedButton1); }); });
}

void TCaptura::buildList() {
    DBGrid1 = new TWendaxDBgrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(13, 50, 546, 327);
    DBGrid1->setDataSource(Datos1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowIndicator(true);
    DBGrid1->setConfirmDelete(true);
    DBGrid1->setShowGrid(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setFont(formFont(QStringLiteral("MS Sans Serif"), 11));
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setColorFilaA(Qt::white);
    DBGrid1->setColorFilaB(QApplication::palette().color(QPalette::ToolTipBase));
    // The grid's own selection colour, dark enough for its white text.
    DBGrid1->setColorFoco(DBGrid1->cellPalette().color(QPalette::Highlight));
    DBGrid1->onDoubleClick = [this] { platform::guarded([this] { DBGrid1DblClick(DBGrid1); }); };

    WNavegador1 = new TWNavegador(this);
    WNavegador1->setObjectName(QStringLiteral("WNavegador1"));
    WNavegador1->setGeometry(291, 378, 268, 28);
    WNavegador1->setDataSource(Datos1);
    WNavegador1->setVisibleButtons(platform::DBNavigator::First | platform::DBNavigator::Prior |
                                   platform::DBNavigator::Next | platform::DBNavigator::Last);
    WNavegador1->setFlat(true);
}

void TCaptura::setTabOrders() {
    using B = platform::DBNavigator;
    // This order is the one Tab follows, starting with the buttons although they are not what has
    // the focus at first: showEvent puts that on edtBusqueda. It takes the navigator's buttons one
    // by one, so WNavegador1 must exist by now.
    const QList<QWidget*> chain{BitBtnAceptar,
                                BitBtn2,
                                BitBtn3,
                                WSDBQbe1,
                                CmbCampos,
                                edtBusqueda,
                                edtValor,
                                WNavegador1->button(B::First),
                                WNavegador1->button(B::Prior),
                                WNavegador1->button(B::Next),
                                WNavegador1->button(B::Last),
                                DBGrid1};
    // Linked from front to back, because setTabOrder places its second widget right after its
    // first: linking b to c before a to b would break the chain.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// What a screen reader says for the controls whose captions sit apart from them or that show a glyph.
void TCaptura::setAccessibleNames() {
    Label3->setBuddy(CmbCampos);
    Label4->setBuddy(edtBusqueda);
    Label5->setBuddy(edtValor);
    CmbCampos->setAccessibleName(QStringLiteral("Campo de búsqueda"));
    edtBusqueda->setAccessibleName(QStringLiteral("Búsqueda incremental"));
    edtValor->setAccessibleName(QStringLiteral("Búsqueda por valor"));
    SpeedButton1->setAccessibleName(QStringLiteral("Buscar el valor"));
    SpeedButton1->setToolTip(QStringLiteral("Buscar el valor en el campo elegido"));
    WSDBQbe1->setAccessibleName(QStringLiteral("Consulta por ejemplo"));
    DBGrid1->setAccessibleName(QStringLiteral("Lista de valores"));
    WNavegador1->setAccessibleName(QStringLiteral("Navegador de la lista"));
}

void TCaptura::showEvent(QShowEvent* event) {
    // Subtracting half the dialog from the centre of the free screen area gives the top left
    // corner. On a free area of 1920 by 1080 at the origin the centre is (959, 539) and the
    // dialog's own (360, 204), so it moves to (599, 335).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    platform::fitIntoScreen(*this);
    QDialog::showEvent(event);
    // The user can type a search straight away, and the row keys work from the start, since
    // eventFilter catches them only on this edit.
    edtBusqueda->setFocus();
}

// ---------------------------------------------------------------- opening

bool TCaptura::showList(const ValueListDefinition& definition) {
    // BitBtnAceptarClick appends to FValores and rewrites entries of the other two lists, so what
    // an earlier opening left there must go first. These are copies: the caller's own lists stay
    // untouched.
    FVariables.clear();
    FValores.clear();
    FDestino.clear();
    FVariables.append(definition.variables);
    FDestino.append(definition.destino);
    FDataSet = definition.dataSet;
    setWindowTitle(definition.caption);

    // The list is closed between openings, also when one ends by an error.
    const auto closeList = [](SClientDataSet* ds) { ds->close(); };
    // The pointer owns nothing here. Its deleter only closes CdsTmp, both after exec() returns and
    // when one of the steps below throws; the values already taken are plain strings in FValores
    // and outlive the closing.
    std::unique_ptr<SClientDataSet, decltype(closeList)> closing(CdsTmp, closeList);
    // Must precede the Kquery below, which reads the Tag set in here to choose between WHERE and
    // AND.
    prepareList(definition);
    // Never true: the list opens on its columns, and its after-open event sets their titles.
    WSDBQbe1->Kquery(WSDBQbe1->Tag == 0 ? QStringLiteral(" WHERE 1=0") : QStringLiteral(" AND 1=0"));
    DBGrid1->setEnabled(true);

    // The show step runs before the modal loop, so that its errors leave the opening as the caller's.
    FormShow(this);
    // A double click also ends with Rejected and gives false here; MostrarListaValores turns that
    // into true through gBoDobleClic.
    return exec() == QDialog::Accepted;
}

// The list's command and the query-by-example button, set again at each opening.
void TCaptura::prepareList(const ValueListDefinition& definition) {
    // Closed before its connection and its SQL change, so that no rows of an earlier query stay
    // open under the new settings.
    CdsTmp->close();
    CdsTmp->setRemoteServer(definition.remoteServer);
    CdsTmp->setCommandText(QString());
    CdsTmp->setSql(definition.sql);
    WSDBQbe1->SetDataset(CdsTmp);
    // Tells how a further condition must be joined on. With a WHERE already in the lines the Tag
    // is 1 and showList passes " AND 1=0"; without one it is 0 and showList passes " WHERE 1=0".
    WSDBQbe1->Tag = anyLineHoldsWhere(definition.sql) ? 1 : 0;
    // Repairs the date format of the whole process, not only the dialog's.
    platform::FormatSettings& formats = platform::formatSettings();
    if (formats.shortDateFormat.trimmed().isEmpty())
        formats.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    WSDBQbe1->MascaraFecha = formats.shortDateFormat;
    WSDBQbe1->ListaValores = true;
    WSDBQbe1->Inicializar(false);
}

// Hooked to afterOpen, so it runs for the empty first query and again for later ones on the same
// data set; whatever is added here must bear repeating.
void TCaptura::CdsTmpAfterOpen(platform::DataSet* dataSet) {
    searchIndex_.clear(); // new rows: the next search indexes them
    const QStringList titles = gSlTitulos ? *gSlTitulos : QStringList();
    // No titles at all is allowed and leaves the display labels alone. Otherwise the counts must
    // agree: three titles for four columns bring the message, and none of the three is applied.
    if (!titles.isEmpty() && titles.size() != dataSet->fieldCount()) {
        platform::showMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    } else {
        for (int i = 0; i < titles.size(); ++i)
            dataSet->field(i)->setDisplayLabel(titles.at(i));
    }
    // Widening and narrowing the grid by a pixel makes it lay its columns out again.
    DBGrid1->resize(DBGrid1->width() + 1, DBGrid1->height());
    DBGrid1->resize(DBGrid1->width() - 1, DBGrid1->height());
    DBGrid1->layoutColumns();
    // Columns as wide as their data: at the fields' declared sizes the surname alone took most of the
    // grid and pushed the name and contract out of sight.
    DBGrid1->fitColumnsToContents();
}

// Called by showList itself rather than by a show event, after the empty opening and before the
// modal loop.
void TCaptura::FormShow(QObject*) {
    WSDBQbe1->setAutoRaise(false);
    const QDate today = QDate::currentDate();
    // The version follows today's date: in 2026 the two parts are 26 and 2026, giving "Versión
    // 26.0 2026".
    LblVersion->setText(
        QStringLiteral("Versión %1.0 %2")
            .arg(today.toString(QStringLiteral("yy")), today.toString(QStringLiteral("yyyy"))));
    // An empty condition asks for the list as its SQL stands. The click does what the user's own
    // press of the Query button would, so that conditions can be given first.
    if (FBoAbrir)
        WSDBQbe1->Kquery(QString());
    else
        WSDBQbe1->click();
    const QStringList titles = gSlTitulos ? *gSlTitulos : QStringList();
    CmbCampos->clearAll();
    // Each entry shows a title but carries the field name as its code, which currentCode() later
    // gives the search. A column past the end of the titles shows its field name: with two titles
    // and three columns, the third does.
    for (const platform::Field* f : CdsTmp->fields()) {
        const int i = f->index();
        CmbCampos->addEntry(!titles.isEmpty() && i < titles.size() ? titles.at(i) : f->fieldName(),
                            f->fieldName());
    }
    // With no columns nothing is selected, a case edtBusquedaChange meets by checking for an empty
    // column.
    CmbCampos->setCurrentIndex(CmbCampos->count() > 0 ? 0 : -1);
    // If text was left from the last opening, this runs edtBusquedaChange with an empty one, which
    // wipes the no-match message and moves no row.
    edtBusqueda->clear();
    edtValor->clear();
}

// ---------------------------------------------------------------- accepting

void TCaptura::BitBtnAceptarClick(QObject*) {
    // Line n of FVariables names the column to read and line n of FDestino the field to write; n
    // counts from 1 because the messages show it. A faulty line reports itself and ends the loop,
    // while the lines before it have already taken effect.
    for (int n = 1; n <= FVariables.size(); ++n) {
        // Both sides of the comparison are trimmed and in upper case, so " codigo" finds a field
        // called Codigo.
        const QString v = FVariables[n - 1].toUpper().trimmed();
        FVariables[n - 1] = v;
        if (v.isEmpty()) {
            platform::showMessage(QStringLiteral("[Error en VARIABLES][Linea (%1) vacia ]").arg(n));
            return;
        }
        if (FDataSet) {
            const auto& fields = CdsTmp->fields();
            const bool found = std::any_of(fields.begin(), fields.end(), [&](const platform::Field* f) {
                return f->fieldName().toUpper().trimmed() == v;
            });
            if (!found) {
                platform::showMessage(
                    QStringLiteral("[Error en VARIABLES][no existe variable <%1> en Query ]").arg(v));
                return;
            }
        }
        const platform::Field& source = *CdsTmp->fieldByName(v);
        // Kept before the target is looked at, so that a call without a target data set still gets
        // its values back through FValores.
        FValores.append(source.asString());
        if (!FDataSet)
            continue;
        // A destination list shorter than the variables would leave this value with nowhere to go.
        if (n > FDestino.size()) {
            platform::showMessage(QStringLiteral("[Error en DESTINO][Linea (%1) no existe ]").arg(n));
            return;
        }
        const QString d = FDestino[n - 1].toUpper().trimmed();
        FDestino[n - 1] = d;
        if (d.isEmpty()) {
            platform::showMessage(QStringLiteral("[Error en DESTINO][Linea (%1) vacia ]").arg(n));
            return;
        }
        // A target not being edited is left alone, and the value reaches the caller only through
        // FValores.
        if (!FDataSet->editing())
            continue;
        // Comes before the write, so that code set off by the change of the target already finds
        // the new LookUpValue.
        updateLookUpValue();
        writeTarget(*FDataSet->fieldByName(d), source.asString());
    }
}

void TCaptura::updateLookUpValue() {
    if (!gPField)
        return;
    // A picker without a look-up column gets an empty value, so that none from an earlier row
    // lingers.
    if (gPField->LookUpField.isEmpty()) {
        gPField->LookUpValue.clear();
        return;
    }
    // The column is read from the same current row as the values. An unknown name falls through to
    // the message box and leaves LookUpValue as it was.
    if (const platform::Field* f = CdsTmp->findField(gPField->LookUpField.trimmed())) {
        gPField->LookUpValue = f->asString();
        return;
    }
    platform::messageBox(QStringLiteral(" Error de parametrización de componente [") + gPField->objectName() +
                             QStringLiteral("] campo LookUpField [") + gPField->LookUpField +
                             QStringLiteral("] no encontrado en query de consulta "),
                         QStringLiteral("Error"), platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

void TCaptura::writeTarget(platform::Field& target, const QString& text) {
    // The tag is raised by 1000 for the length of the write, so code that the write sets off can
    // tell it from another change: a field with tag 5 shows 1005 meanwhile and 5 again afterwards.
    const int tag = target.tag();
    target.setTag(tag + 1000);
    try {
        target.setAsString(text);
    } catch (...) {
        // Put back before the error goes on; otherwise the next write would start from 1005 and
        // raise it to 2005.
        target.setTag(tag);
        throw;
    }
    target.setTag(tag);
}

void TCaptura::DBGrid1DblClick(QObject*) {
    // With no rows there is nothing to accept, so the dialog stays open.
    if (CdsTmp->recordCount() == 0)
        return;
    // An exception from here skips the lines below and leaves the dialog open, whereas the Aceptar
    // button closes it in any case.
    BitBtnAceptarClick(BitBtnAceptar);
    done(QDialog::Rejected);
    // Setting the mark after done() is in time, because exec() returns to showList only once this
    // handler is over.
    gBoDobleClic = true;
}

void TCaptura::Datos1DataChange(QObject*, platform::Field*) {
    // Without rows there is no current row for BitBtnAceptarClick to read, so the button is off;
    // an incoming dataChange checks this again.
    BitBtnAceptar->setEnabled(CdsTmp->recordCount() > 0);
}

// ---------------------------------------------------------------- searching

void TCaptura::CmbCamposClick(QObject*) {
    // A text typed for one column says little about another. Clearing it also wipes the no-match
    // message, through edtBusquedaChange.
    edtBusqueda->clear();
    edtValor->clear();
}

void TCaptura::edtBusquedaKeyPress(QObject*, QChar) {
    // Runs before the key reaches the edit, so this is the text to fall back on. In a numeric
    // column holding "12", typing "a" saves "12" here; "12a" then fails to convert and "12" is put
    // back.
    gStBusqueda = edtBusqueda->text();
}

void TCaptura::indexChosenColumn() {
    // Read when the timer fires, not when the choice changed, so the column indexed is the one
    // chosen by then. The list may also have been closed in between, hence the check for an open
    // data set.
    const QString column = CmbCampos->currentCode();
    if (!CdsTmp->active() || CdsTmp->findField(column) == nullptr)
        searchIndex_.clear();
    else if (!searchIndex_.covers(*CdsTmp, column))
        searchIndex_.buildInBackground(*CdsTmp, column);
}

void TCaptura::showSearchResult(const QString& typed, bool found) {
    // Passing true for found empties the label, whatever text comes with it.
    LblSinCoincidencias->setText(found ? QString()
                                       : QStringLiteral("Ninguna fila coincide con «%1»").arg(typed));
}

void TCaptura::edtBusquedaChange(QObject*) {
    const QString text = edtBusqueda->text();
    // Wipes the message of the previous text first, so that the early returns below leave no stale
    // one behind.
    showSearchResult(text, true);
    if (text.isEmpty())
        return;
    const QString column = CmbCampos->currentCode();
    // No column chosen, or no rows: nothing to search and no type to convert to.
    if (column.isEmpty() || !CdsTmp->active() || CdsTmp->recordCount() == 0)
        return;
    const platform::Field& field = *CdsTmp->fieldByName(column);
    QVariant value;
    try {
        value = searchValue(field, text);
    } catch (const platform::ConversionError&) {
        // If the text differs, setText enters this method again through textChanged, and that
        // inner call searches for the restored text. The outer one must therefore stop here.
        edtBusqueda->setText(gStBusqueda);
        // The refused text may have come from edtValor by way of SpeedButton1Click, so that edit
        // is emptied too.
        edtValor->clear();
        return;
    }
    // The current row holds a null in a column that is not text, so there is no type to convert
    // to: no search is made and no message shown.
    if (!value.isValid())
        return;
    if (!searchIndex_.covers(*CdsTmp, column))
        searchIndex_.build(*CdsTmp, column);
    // Text columns are searched by how their values begin. Other values go through the column's
    // type and back to its display form, so what is typed need not be written the way the grid
    // shows it.
    const int row = field.isTextual() ? searchIndex_.firstStartingWith(text)
                                      : searchIndex_.firstShownAs(field.textOf(value));
    // A negative row means no match: the current row stays where it is and the message names the
    // text.
    if (row >= 0)
        CdsTmp->moveTo(row);
    showSearchResult(text, row >= 0);
}

void TCaptura::SpeedButton1Click(QObject*) {
    // No key press precedes this change, so the text to fall back on is saved here. The search
    // itself runs in edtBusquedaChange, set off by the setText below.
    gStBusqueda = edtBusqueda->text();
    edtBusqueda->setText(edtValor->text());
}

bool TCaptura::moveRow(int key) {
    // False hands the key on to the edit; true means it is used up, and eventFilter stops it
    // there.
    if (!CdsTmp->active())
        return false;
    // A page is as many rows as fit the visible height: 300 pixels at 20 a row give 15. The inner
    // max prevents a division by zero, the outer one keeps a very low grid moving by at least a
    // row.
    const int page = std::max(1, DBGrid1->viewport()->height() /
                                     std::max(1, DBGrid1->verticalHeader()->defaultSectionSize()));
    // recNo() counts from 1 and moveTo() from 0.
    const int current = CdsTmp->recNo() - 1;
    int target = current;
    switch (key) {
    case Qt::Key_Up:
        target = current - 1;
        break;
    case Qt::Key_Down:
        target = current + 1;
        break;
    case Qt::Key_PageUp:
        target = current - page;
        break;
    case Qt::Key_PageDown:
        target = current + page;
        break;
    default:
        return false;
    }
    // The target is held within the rows: of 10 rows, from index 7 with a page of 15, PageDown
    // aims at 22 and lands on 9. The check for rows matters, because std::clamp is undefined when
    // its upper bound, here -1, lies below the lower.
    if (CdsTmp->recordCount() > 0)
        CdsTmp->moveTo(std::clamp(target, 0, CdsTmp->recordCount() - 1));
    // The row key is used up even when the list is empty, so it never moves the cursor in the edit
    // while the data set is open.
    return true;
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtBusqueda && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        // If moveRow throws, handled stays false and the key goes on to the edit.
        platform::guarded([&] { handled = moveRow(key->key()); });
        if (handled)
            return true;
        const QString typed = key->text();
        // Character keys only, as a key-press event sees them (Delete is not one).
        if (!typed.isEmpty() && typed.at(0) != QChar(0x7f) && (typed.at(0).isPrint() || typed.at(0) == u'\b'))
            platform::guarded([&] { edtBusquedaKeyPress(edtBusqueda, typed.at(0)); });
    }
    // The key that was recorded is not stopped: the edit still receives it, and its textChanged
    // then starts the search.
    return QDialog::eventFilter(watched, event);
}
