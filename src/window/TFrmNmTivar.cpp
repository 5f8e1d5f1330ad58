/*
 * Runs the chain window once its controls exist: start-up, deletions and their questions, the
 * employee picker and the report commands. linkModules has to hand over the data and report
 * modules first, because code here reaches them through dataModule and reportModule, which throw
 * when the module is absent. Start-up sets the program name, key field and notes before it calls
 * the base form. A delete goes to the line or the chain by focus, and a picker click rebuilds the
 * query before the value list opens.
 */
#include "window/TFrmNmTivar.h"

#include "data/TDtmNmTivar.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/DeleteConfirmation.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/ComString.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/VersionInfo.h"
#include "report/ChainReport.h"
#include "report/PrinterSetupDialog.h"
#include "report/TDtmReporte.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWPField.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/form/RecordCommands.h"
#include "suite/session/SessionGlobals.h"
#include "valuelist/DllUForm.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The list of the company's active contracts; the company code follows the last blank.
const QString kContractQuery = QStringLiteral(
    " SELECT A.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, A.NRO_CONT  FROM NM_CONTR A, BI_EMPLE B  WHERE B.COD_EMPR = "
    "A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL    AND A.IND_ACTI = 'A'    AND A.COD_EMPR = ");

// Longest version text the window takes, in characters.
constexpr qsizetype kMaxVersionText = 261;

TWPField* asPicker(QObject* sender) {
    // The cast also gives null for a null sender, so one error covers both cases.
    auto* picker = qobject_cast<TWPField*>(sender);
    if (!picker)
        throw platform::InvalidCastError(QStringLiteral("Conversión de tipo no válida"),
                                         QStringLiteral("TWPField"));
    return picker;
}

// The first translation's code, language first: entry 0x04E40409 gives "040904E4".
QString translationCode(std::uint32_t entry) {
    // Padding to eight digits keeps both halves at fixed positions: 0x409 becomes "00000409" and
    // gives "04090000".
    const QString hex = QStringLiteral("%1").arg(entry, 8, 16, QLatin1Char('0')).toUpper();
    return hex.mid(4, 4) + hex.left(4);
}

} // namespace

TFrmNmTivar::~TFrmNmTivar() = default;

void TFrmNmTivar::create() {
    FormCreate(this);
}

TDtmNmTivar& TFrmNmTivar::dataModule() const {
    // The member is a QPointer, so this test catches a module that was never linked and one
    // destroyed since.
    if (!data_)
        throw platform::Error(QStringLiteral("El módulo de datos de la cadena no está creado"), objectName());
    return *data_;
}

TDtmReporte& TFrmNmTivar::reportModule() const {
    if (!report_)
        throw platform::Error(QStringLiteral("El módulo de reportes no está creado"), objectName());
    return *report_;
}

// ---------------------------------------------------------------- creation

void TFrmNmTivar::FormCreate(QObject* Sender) {
    // Fetched first, so that a missing data module raises its error before the title or the
    // globals change.
    TDtmNmTivar& data = dataModule();
    platform::application().title = LeerInfoVersion(QStringLiteral("FileDescription"));
    dtsFrm->setDataSet(data.QryNmTivar);
    DBQbe1->SetDataset(data.QryNmTivar);
    // The base start-up reads these.
    setNombProg(QStringLiteral("WNmTivar"));
    gStCampoLlave = QStringLiteral("COD_EMPR");
    gByParametro = 3;
    WNotas->CodigoUsuario = CodiUsua();
    WNotas->CampoLlave = gStCampoLlave;
    // The header's own key ("company|chain|-1"), which a deleted chain's notes are found by; every COD_
    // column of the row would take the header's employee column too.
    WNotas->setCamposClave({QStringLiteral("COD_CADE"), QStringLiteral("COD_CONS")});
    TfrmFormaMaestro::FormCreate(Sender);
    OwAsignarRptPreview({&data}, 0);
}

void TFrmNmTivar::cmbEmpresaChange(QObject* Sender) {
    TfrmFormaMaestro::cmbEmpresaChange(Sender);
}

QString TFrmNmTivar::CodiUsua() const {
    return gStCodiUsua;
}

// Works in steps: the size of the version block, the block itself, then its first language and
// code page pair, which names the string table to look in. A failure at any step returns empty
// text, and FormCreate then sets an empty title.
QString TFrmNmTivar::LeerInfoVersion(const QString& name) const {
    QString result;
    const QString file = platform::application().exeName;
    std::uint32_t handle = 0;
    const std::uint32_t size = platform::getFileVersionInfoSize(file, &handle);
    if (size == 0)
        return result;
    std::vector<unsigned char> buffer(size);
    if (!platform::getFileVersionInfo(file, 0, size, buffer.data()))
        return result;
    void* value = nullptr;
    std::uint32_t length = 0;
    // The length test makes sure that four bytes are there for the copy below.
    if (!platform::verQueryValue(buffer.data(), QStringLiteral("\\VarFileInfo\\Translation"), &value,
                                 &length) ||
        length < sizeof(std::uint32_t))
        return result;
    std::uint32_t first = 0;
    std::memcpy(&first, value, sizeof first);
    const QString entry = QStringLiteral("\\StringFileInfo\\") + translationCode(first) + u'\\' + name;
    if (platform::verQueryValue(buffer.data(), entry, &value, &length) && length > 0) {
        const auto* text = static_cast<const char16_t*>(value);
        // The length is used as a count of characters and may include the closing null, so the
        // loop stops at whichever comes first: length 10 for a nine-letter text gives n = 9, and a
        // 300-character text is cut to 261.
        const qsizetype limit = std::min<qsizetype>(kMaxVersionText, length);
        qsizetype n = 0;
        while (n < limit && text[n] != u'\0')
            ++n;
        result = QString::fromUtf16(text, n);
    }
    return result;
}

// ---------------------------------------------------------------- deleting

void TFrmNmTivar::deleteLine() {
    platform::DataSet& lines = *dataModule().QryDetNmTivar;
    if (!lines.active() || lines.isEmpty())
        return;
    // A line in insertion has not been posted, so cancelling it is enough; this has to be decided
    // before the question below.
    if (lines.state() == platform::DataSetState::Insert) {
        lines.cancel();
        return;
    }
    if (platform::confirmRecordDeletion(lineDeleteQuestion()))
        lines.remove();
}

void TFrmNmTivar::deleteChain() {
    finishPendingEdit();
    recordCommands().deleteRecord();
}

void TFrmNmTivar::deleteCurrent() {
    deleteWhereFocused();
}

void TFrmNmTivar::deleteWhereFocused() {
    const QWidget* focus = focusWidget();
    // A cell editor is a descendant of the grid, so focus inside one still means the line. With no
    // focused child the chain is chosen.
    if (focus && (focus == DBGDetalle || DBGDetalle->isAncestorOf(focus)))
        deleteLine();
    else
        deleteChain();
}

QString TFrmNmTivar::lineDeleteQuestion() const {
    const TDtmNmTivar& data = dataModule();
    // The outer trim removes the joining blank when one half is empty: "Ana" and "" give "Ana".
    // Two empty halves give "", which is shown as "sin empleado".
    const QString name = QStringList{data.QryDetNmTivarDtfNomEmpl->asString().trimmed(),
                                     data.QryDetNmTivarDtfApeEmpl->asString().trimmed()}
                             .join(u' ')
                             .trimmed();
    return QStringLiteral("¿Borrar la línea %1 (%2) de la cadena %3?")
        .arg(data.QryDetNmTivarCOD_CONS->asString(), name.isEmpty() ? QStringLiteral("sin empleado") : name,
             data.QryNmTivarCOD_CADE->asString());
}

// Chain 7 with description "Norte" and three lines gives "¿Borrar la cadena 7, «Norte», con sus 3
// líneas?"; without a description the commas and quotes go too.
QString TFrmNmTivar::deleteQuestion() const {
    const TDtmNmTivar& data = dataModule();
    const QString description = data.QryNmTivarDES_CADE->asString().trimmed();
    const QString chain =
        QStringLiteral("la cadena %1%2")
            .arg(data.QryNmTivarCOD_CADE->asString(),
                 description.isEmpty() ? QString() : QStringLiteral(", «%1»,").arg(description));
    const int lines = data.QryDetNmTivar->active() ? data.QryDetNmTivar->recordCount() : 0;
    if (lines == 0)
        return QStringLiteral("¿Borrar %1 que no tiene líneas?").arg(chain);
    if (lines == 1)
        return QStringLiteral("¿Borrar %1 con su línea?").arg(chain);
    // One pass of arg: a "%2" in the description stays as typed.
    return QStringLiteral("¿Borrar %1 con sus %2 líneas?").arg(chain, QString::number(lines));
}

// Cancelling a new chain also drops the lines posted under it, which were typed: asked before they go.
QString TFrmNmTivar::cancelQuestion() const {
    const TDtmNmTivar& data = dataModule();
    const platform::DataSet& lines = *data.QryDetNmTivar;
    if (data.QryNmTivar->state() != platform::DataSetState::Insert || !lines.active())
        return {};
    // The record count includes a line still being inserted, which is not posted yet: three rows
    // with one in insertion make two. Zero means that only such a line exists, and nothing is
    // asked.
    const int posted = lines.recordCount() - (lines.state() == platform::DataSetState::Insert ? 1 : 0);
    if (posted <= 0)
        return {};
    const QString chain = data.QryNmTivarCOD_CADE->asString();
    if (posted == 1)
        return QStringLiteral("¿Descartar la cadena nueva %1 y su línea sin grabar?").arg(chain);
    return QStringLiteral("¿Descartar la cadena nueva %1 y sus %2 líneas sin grabar?")
        .arg(chain, QString::number(posted));
}

// ---------------------------------------------------------------- employee picker

void TFrmNmTivar::WPField1AssignSQL(QObject* Sender) {
    TWPField* picker = asPicker(Sender);
    const int company = platform::application().tag;
    // The query ends in "A.COD_EMPR = ", so company 5 completes it as "A.COD_EMPR = 5".
    picker->SQL = QStringList{kContractQuery + QString::number(company)};
    picker->Titulos = QStringList{QStringLiteral("Identificación"), QStringLiteral("Apellido"),
                                  QStringLiteral("Nombre"), QStringLiteral("Contrato")};
    // Variables and Destino pair up by position: the value of the first column goes to the first
    // field, so both lists must keep the same order and length.
    picker->Variables = QStringList{QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};
    picker->Destino = QStringList{QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};
    picker->DataBaseName = QStringLiteral("DBWendax");
}

void TFrmNmTivar::WPField1Click(QObject* Sender) {
    if (!dataModule().QryDetNmTivar->editing())
        return;
    TWPField* picker = asPicker(Sender);
    // Rebuilt at each click, so the query carries the company code in force at that moment.
    if (picker->AssignSQL)
        picker->AssignSQL(picker);
    AbrirListaValores(picker);
}

void TFrmNmTivar::DBGDetalleEditButtonClick(QObject* /*Sender*/) {
    const platform::Field* field = DBGDetalle->selectedField();
    if (!field || field->fieldName() != u"COD_EMPL")
        return;
    // The list opens only for a line being typed: the clerk who asks for it otherwise is told how.
    if (!dataModule().QryDetNmTivar->editing())
        showStatusMessage(
            QStringLiteral("La lista de valores es para una línea que se escribe: pulse Insert para "
                           "una línea nueva, o F2 para cambiar esta, y luego %1")
                .arg(platform::DBGrid::editButtonKey()));
    // Called in either case: WPField1Click tests for editing itself and returns, so the message
    // above needs no return. The picker button is hidden, so the grid starts it from here.
    WPField1Click(WPField1);
}

// ---------------------------------------------------------------- report commands

void TFrmNmTivar::GenerarReporte(QObject* /*Sender*/) {
    TDtmReporte& report = reportModule();
    report.FstTituloReporte = chainReportTitle();
    // Emptied so that a description left by an earlier report does not carry over into this one.
    report.FstDescReporte.clear();
    report.IniciarReporte(report.frxReport1, platform::fromBstr(gStNombProg), dtsFrm, QStringLiteral("P"));
}

// The preview, report and two print commands all end in GenerarReporte, so a change there affects
// all four.
void TFrmNmTivar::spbPreviewClick(QObject* Sender) {
    GenerarReporte(Sender);
}

void TFrmNmTivar::spbReporteClick(QObject* Sender) {
    GenerarReporte(Sender);
}

void TFrmNmTivar::Imprimir3Click(QObject* Sender) {
    GenerarReporte(Sender);
}

void TFrmNmTivar::Imprimir1Click(QObject* Sender) {
    GenerarReporte(Sender);
}

void TFrmNmTivar::PrepararPgina1Click(QObject* /*Sender*/) {
    reportModule().PrinterSetupDialog1->execute(this);
}
