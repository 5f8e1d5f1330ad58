#include "data/TDtmNmTivar.h"

#include "data/LookupQueryText.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/RuntimeText.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/session/SessionGlobals.h"

#include <QDateTime>
#include <QSet>
#include <limits>

using platform::DataSet;
using platform::Field;
using platform::FieldKind;
using platform::FieldType;

namespace {

int currentCompany() {
    return platform::application().tag;
}

// The user code of the audit columns: the chain window's CodiUsua(), which answers gStCodiUsua.
QString userCode() {
    return gStCodiUsua;
}

// One more than the largest number held. At the column's limit the clerk is told: one more would wrap
// round to a negative number that the server stores.
int oneMore(qint64 largest, const QString& refusal) {
    constexpr int highest = std::numeric_limits<int>::max();
    if (largest >= highest)
        throw platform::DatabaseError(refusal.arg(platform::groupedInt(highest)));
    return int(largest + 1);
}

Field* addField(DataSet* dataSet, const QString& name, FieldType type, int size = 0,
                const QString& label = {}, FieldKind kind = FieldKind::Data) {
    auto* field = new Field(dataSet, name, type, size, kind);
    field->setObjectName(dataSet->objectName() + name);
    field->setDisplayLabel(label);
    return field;
}

// A numeric condition value as decimal SQL text, with the digits that give the same double back (15 would
// round a 16-digit identification to another one). A negative number goes as "= -n": a bare leading
// minus would read as an operator expression and turn the condition into arithmetic.
QString numberCondition(const Field* field) {
    const double value = field->asFloat();
    const QString text = QString::number(value, 'g', 17);
    return value < 0 ? QStringLiteral("= ") + text : text;
}

QString quotedLiteral(const QString& text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace

TDtmNmTivar::TDtmNmTivar(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("DtmNmTivar"));
    buildMaster();
    buildDetail();
    buildSiNo();
}

TDtmNmTivar::~TDtmNmTivar() = default;

void TDtmNmTivar::buildMaster() {
    QryNmTivar = new SClientDataSet(this, QStringLiteral("QryNmTivar"));
    QryNmTivar->setSql({QStringLiteral("SELECT * "), QStringLiteral("FROM NM_TIVAR "), QString()});
    QryNmTivar->setFilter(QStringLiteral("COD_CONS = -1"));
    QryNmTivar->setFiltered(true);
    QryNmTivar->setProviderName(QStringLiteral("DtsPNmTivar"));
    QryNmTivar->setCompany(0);
    QryNmTivar->setSMainTable(QStringLiteral("NM_TIVAR"));
    QryNmTivar->setSAuditFields(false);
    // A long history shows its first screen at once; the rest follows while the clerk looks.
    QryNmTivar->setPacketRecords(1000);

    QryNmTivarACT_USUA = addField(QryNmTivar, QStringLiteral("ACT_USUA"), FieldType::String, 8);
    QryNmTivarACT_HORA = addField(QryNmTivar, QStringLiteral("ACT_HORA"), FieldType::DateTime);
    QryNmTivarACT_ESTA = addField(QryNmTivar, QStringLiteral("ACT_ESTA"), FieldType::FixedChar, 1);
    QryNmTivarCOD_EMPR = addField(QryNmTivar, QStringLiteral("COD_EMPR"), FieldType::SmallInt, 0,
                                  QStringLiteral("Código Empresa"));
    QryNmTivarCOD_CADE =
        addField(QryNmTivar, QStringLiteral("COD_CADE"), FieldType::Integer, 0, QStringLiteral("Cadena"));
    QryNmTivarNRO_CONT =
        addField(QryNmTivar, QStringLiteral("NRO_CONT"), FieldType::String, 12, QStringLiteral("Contrato"));
    QryNmTivarCOD_EMPL = addField(QryNmTivar, QStringLiteral("COD_EMPL"), FieldType::Float, 0,
                                  QStringLiteral("Identificación"));
    QryNmTivarCOD_CONS = addField(QryNmTivar, QStringLiteral("COD_CONS"), FieldType::Integer, 0,
                                  QStringLiteral("Consecutivo"));
    QryNmTivarDES_CADE = addField(QryNmTivar, QStringLiteral("DES_CADE"), FieldType::String, 100,
                                  QStringLiteral("Descripción"));
    QryNmTivarEJE_CUTA = addField(QryNmTivar, QStringLiteral("EJE_CUTA"), FieldType::FixedChar, 1,
                                  QStringLiteral("Fue Ejecutado"));
    QryNmTivardtfNmbEmpresa = addField(QryNmTivar, QStringLiteral("dtfNmbEmpresa"), FieldType::String, 70,
                                       QStringLiteral("Empresa"), FieldKind::Lookup);
    QryNmTivardtfNmbEmpresa->setLookup(QStringLiteral("cod_empr"), nullptr, QStringLiteral("COD_EMPR"),
                                       QStringLiteral("NOM_EMPR"));
    QryNmTivardtfEjeCuta = addField(QryNmTivar, QStringLiteral("dtfEjeCuta"), FieldType::String, 2,
                                    QStringLiteral("Ejecutado"), FieldKind::Lookup);

    // What the open's after-open and after-scroll read share the list's round trip: the lines with the
    // parameters they have, and the lines of the list's first chain with their names.
    QryNmTivar->setListOrderHint(
        {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CADE"), QStringLiteral("COD_CONS")});
    QryNmTivar->beforeFirstRead = [this](const QString& text, const platform::ParamList& values) {
        QryDetNmTivar->readAhead();
        QryDetNmTivar->readAheadAfter(text, values,
                                      {{QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPR")},
                                       {QStringLiteral("COD_CADE"), QStringLiteral("COD_CADE")}});
        if (SDCOMConnection* connection = QryNmTivar->remoteServer())
            EmployeeNames::readAheadAfter(*connection, text, values);
    };
    QryNmTivar->afterOpen = [this](DataSet& d) { QryNmTivarAfterOpen(d); };
    QryNmTivar->afterEdit = [this](DataSet& d) { QryNmTivarAfterEdit(d); };
    QryNmTivar->onNewRecord = [this](DataSet& d) { QryNmTivarNewRecord(d); };
}

void TDtmNmTivar::buildDetail() {
    QryDetNmTivar = new SClientDataSet(this, QStringLiteral("QryDetNmTivar"));
    QryDetNmTivar->setSql({QStringLiteral("SELECT * FROM NM_TIVAR"),
                           QStringLiteral("WHERE COD_EMPR = :COD_EMPR"),
                           QStringLiteral("  AND COD_CADE = :COD_CADE"),
                           QStringLiteral("  AND COD_CONS > -1"), QStringLiteral("ORDER BY COD_CONS")});
    QryDetNmTivar->params().paramByName(QStringLiteral("COD_EMPR")).type = FieldType::SmallInt;
    QryDetNmTivar->params().paramByName(QStringLiteral("COD_CADE")).type = FieldType::Float;
    QryDetNmTivar->setProviderName(QStringLiteral("DtsPDetNmTivar"));
    QryDetNmTivar->setCompany(0);
    QryDetNmTivar->setSAuditFields(false);
    DtsDetNmTivar = new platform::DataSource(this, QryDetNmTivar);
    DtsDetNmTivar->setObjectName(QStringLiteral("DtsDetNmTivar"));

    QryDetNmTivarACT_USUA = addField(QryDetNmTivar, QStringLiteral("ACT_USUA"), FieldType::String, 8);
    QryDetNmTivarACT_HORA = addField(QryDetNmTivar, QStringLiteral("ACT_HORA"), FieldType::DateTime);
    QryDetNmTivarACT_ESTA = addField(QryDetNmTivar, QStringLiteral("ACT_ESTA"), FieldType::FixedChar, 1);
    QryDetNmTivarCOD_EMPR = addField(QryDetNmTivar, QStringLiteral("COD_EMPR"), FieldType::SmallInt);
    QryDetNmTivarCOD_CADE = addField(QryDetNmTivar, QStringLiteral("COD_CADE"), FieldType::Integer);
    QryDetNmTivarCOD_EMPL = addField(QryDetNmTivar, QStringLiteral("COD_EMPL"), FieldType::Float, 0,
                                     QStringLiteral("Identificación"));
    QryDetNmTivarNRO_CONT = addField(QryDetNmTivar, QStringLiteral("NRO_CONT"), FieldType::String, 12,
                                     QStringLiteral("Contrato"));
    QryDetNmTivarCOD_CONS = addField(QryDetNmTivar, QStringLiteral("COD_CONS"), FieldType::Integer, 0,
                                     QStringLiteral("Consecutivo"));
    QryDetNmTivarDES_CADE = addField(QryDetNmTivar, QStringLiteral("DES_CADE"), FieldType::String, 100);
    QryDetNmTivarEJE_CUTA = addField(QryDetNmTivar, QStringLiteral("EJE_CUTA"), FieldType::FixedChar, 1);
    QryDetNmTivarDtfNomEmpl = addField(QryDetNmTivar, QStringLiteral("DtfNomEmpl"), FieldType::String, 40,
                                       QStringLiteral("Nombre"), FieldKind::Calculated);
    QryDetNmTivarDtfApeEmpl = addField(QryDetNmTivar, QStringLiteral("DtfApeEmpl"), FieldType::String, 40,
                                       QStringLiteral("Apellido"), FieldKind::Calculated);

    QryDetNmTivar->afterEdit = [this](DataSet& d) { QryDetNmTivarAfterEdit(d); };
    QryDetNmTivar->onNewRecord = [this](DataSet& d) { QryDetNmTivarNewRecord(d); };
    QryDetNmTivar->onCalcFields = [this](DataSet& d) { QryDetNmTivarCalcFields(d); };
    QryDetNmTivar->beforeOpen = [this](DataSet&) { lineNames_.clear(); };
    QryDetNmTivar->beforeInsert = [this](DataSet&) { requireHeader(); };
    QryDetNmTivar->beforePost = [this](DataSet& d) { checkLineBeforePost(d); };
    QryDetNmTivarNRO_CONT->onChange = [this](Field& f) { QryDetNmTivarNRO_CONTChange(f); };
}

void TDtmNmTivar::buildSiNo() {
    CdsSiNo = new DataSet(this);
    CdsSiNo->setObjectName(QStringLiteral("CdsSiNo"));
    CdsSiNoCOD_SELE = addField(CdsSiNo, QStringLiteral("COD_SELE"), FieldType::String, 1);
    CdsSiNoDES_SELE = addField(CdsSiNo, QStringLiteral("DES_SELE"), FieldType::String, 2);
    CdsSiNo->afterOpen = [this](DataSet& d) { CdsSiNoAfterOpen(d); };
    QryNmTivardtfEjeCuta->setLookup(QStringLiteral("EJE_CUTA"), CdsSiNo, QStringLiteral("COD_SELE"),
                                    QStringLiteral("DES_SELE"));
}

// The yes/no list is stored open: it opens as the module loads, before the create handler.
void TDtmNmTivar::create() {
    CdsSiNo->createDataSet();
    DataModuleCreate(this);
}

void TDtmNmTivar::linkWindow(SDCOMConnection* connection, SClientDataSet* companies,
                             SClientDataSet* lookupQuery) {
    QryNmTivar->setRemoteServer(connection);
    QryDetNmTivar->setRemoteServer(connection);
    QryNmTivardtfNmbEmpresa->setLookupDataSet(companies);
    QryConsulta_ = lookupQuery;
}

// ---------------------------------------------------------------- module and master

void TDtmNmTivar::DataModuleCreate(QObject* /*Sender*/) {
    QryNmTivar->afterScroll = [this](DataSet& d) { QryNmTivarAfterScroll(d); };
}

void TDtmNmTivar::CdsSiNoAfterOpen(DataSet& /*DataSet*/) {
    AgregarRegistro(*CdsSiNo, {QStringLiteral("S"), QStringLiteral("SI")});
    AgregarRegistro(*CdsSiNo, {QStringLiteral("N"), QStringLiteral("NO")});
}

void TDtmNmTivar::AgregarRegistro(DataSet& DataSet, const QVariantList& values) {
    DataSet.append();
    for (int i = 0; i < DataSet.fieldCount(); ++i)
        DataSet.field(i)->setValue(values.at(i));
    DataSet.post();
}

// The lines keep the parameters of the chain loaded last; the after-scroll that follows an open with
// rows loads the current chain's. With no header there are no lines: those of the chain loaded last
// may be another company's.
void TDtmNmTivar::QryNmTivarAfterOpen(DataSet& /*DataSet*/) {
    QryDetNmTivar->close();
    if (!hasHeader())
        setLineParams(QVariant(), QVariant());
    QryDetNmTivar->open();
}

void TDtmNmTivar::QryNmTivarAfterScroll(DataSet& /*DataSet*/) {
    QryDetNmTivar->close();
    if (hasHeader())
        setLineParams(QryNmTivar->fieldByName(QStringLiteral("COD_EMPR"))->asInteger(),
                      QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asFloat());
    else
        setLineParams(QVariant(), QVariant());
    // The names of the lines' employees come in the lines' round trip: nothing of theirs is needed.
    if (SDCOMConnection* connection = QryDetNmTivar->remoteServer(); connection && hasHeader())
        EmployeeNames::readAhead(
            *connection, currentCompany(),
            QryDetNmTivar->params().paramByName(QStringLiteral("COD_CADE")).value.toDouble());
    QryDetNmTivar->open();
}

// Null parameters match no row.
void TDtmNmTivar::setLineParams(const QVariant& company, const QVariant& chain) {
    platform::Params& params = QryDetNmTivar->params();
    platform::Param& empr = params.paramByName(QStringLiteral("COD_EMPR"));
    platform::Param& cade = params.paramByName(QStringLiteral("COD_CADE"));
    if (company.isNull())
        empr.value = QVariant();
    else
        platform::Params::setAsSmallInt(empr, company.toInt());
    if (chain.isNull())
        cade.value = QVariant();
    else
        platform::Params::setAsFloat(cade, chain.toDouble());
}

// A header being inserted counts: its lines are typed with it.
bool TDtmNmTivar::hasHeader() const {
    return QryNmTivar->active() && !QryNmTivar->isEmpty();
}

void TDtmNmTivar::requireHeader() const {
    if (!hasHeader())
        throw platform::DatabaseError(
            QStringLiteral("No hay ninguna cadena en pantalla: agregue o escoja una cadena antes de agregar "
                           "líneas."),
            QryDetNmTivar->objectName());
}

void TDtmNmTivar::stamp(DataSet& dataSet, const QString& estado) {
    // A longer user code must not stop the clerk's work: the stamp takes what the field holds.
    Field* user = dataSet.fieldByName(QStringLiteral("ACT_USUA"));
    user->setAsString(platform::leftAtCharacterBoundary(userCode(), user->size()));
    dataSet.fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(QDateTime::currentDateTime());
    dataSet.fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(estado);
}

void TDtmNmTivar::QryNmTivarNewRecord(DataSet& /*DataSet*/) {
    QryNmTivarCOD_EMPR->setAsInteger(currentCompany());
    stamp(*QryNmTivar, QStringLiteral("A"));
    QryNmTivarCOD_EMPL->setAsFloat(-1);
    QryNmTivarNRO_CONT->setAsString(QStringLiteral("-1"));
    QryNmTivarCOD_CONS->setAsInteger(-1);
    QryNmTivarEJE_CUTA->setAsString(QStringLiteral("N"));
    QVariant resultado;
    BuscarDato(QStringLiteral("MAX(COD_CADE) COD_CADE"), QStringLiteral("NM_TIVAR"), {}, {}, resultado);
    QryNmTivarCOD_CADE->setAsInteger(
        oneMore(requireQryConsulta().fieldByName(QStringLiteral("COD_CADE"))->value().toLongLong(),
                QStringLiteral("Las cadenas de esta empresa llegaron al número más alto posible (%1): no se "
                               "puede numerar otra cadena. Avise al administrador de la base de datos.")));
}

void TDtmNmTivar::QryNmTivarAfterEdit(DataSet& /*DataSet*/) {
    stamp(*QryNmTivar, QStringLiteral("M"));
}

// ---------------------------------------------------------------- lines

void TDtmNmTivar::QryDetNmTivarNewRecord(DataSet& DataSet) {
    writtenEmployee_.reset();
    checkedContract_.reset();
    DataSet.fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(currentCompany());
    stamp(DataSet, QStringLiteral("A"));
    // The header as it stands on the screen, saved or not; the copies are never updated later.
    QryDetNmTivarCOD_CADE->setAsInteger(QryNmTivarCOD_CADE->asInteger());
    QryDetNmTivarDES_CADE->setValue(QryNmTivarDES_CADE->value());
    QryDetNmTivarEJE_CUTA->setValue(QryNmTivarEJE_CUTA->value());
    const QString refusal =
        QStringLiteral("La cadena %1 llegó al consecutivo más alto posible (%2): no se le "
                       "pueden agregar más líneas. Avise al administrador de la base de "
                       "datos.")
            .arg(QryDetNmTivarCOD_CADE->asString(), QStringLiteral("%1"));
    if (const std::optional<int> largest = loadedLargestConsecutive()) {
        QryDetNmTivarCOD_CONS->setAsInteger(oneMore(*largest, refusal));
        return;
    }
    QVariant resultado;
    BuscarDato(QStringLiteral("MAX(COD_CONS) COD_CONS"), QStringLiteral("NM_TIVAR"),
               {QStringLiteral("COD_CADE")}, {numberCondition(QryDetNmTivarCOD_CADE)}, resultado);
    QryDetNmTivarCOD_CONS->setAsInteger(
        oneMore(requireQryConsulta().fieldByName(QStringLiteral("COD_CONS"))->value().toLongLong(), refusal));
}

// The largest consecutive number the server holds for the new line's chain, where the loaded lines give
// it as the server's maximum would: they are that chain's, read whole and unchanged since, under a
// header read from the server and unchanged (which takes part with its -1). Empty: ask the server.
std::optional<int> TDtmNmTivar::loadedLargestConsecutive() {
    SClientDataSet& lines = *QryDetNmTivar;
    platform::Params& params = lines.params();
    const bool sameChain =
        params.paramByName(QStringLiteral("COD_EMPR")).value.toInt() == currentCompany() &&
        params.paramByName(QStringLiteral("COD_CADE")).value.toDouble() == QryDetNmTivarCOD_CADE->asFloat();
    const bool storedHeader = QryNmTivar->active() && QryNmTivar->state() != platform::DataSetState::Insert &&
                              QryNmTivar->changeCount() == 0;
    if (!sameChain || !storedHeader || lines.state() != platform::DataSetState::Insert || lines.filtered() ||
        lines.changeCount() != 0 || lines.packetRecords() > 0)
        return std::nullopt;
    int largest = -1;
    // Every loaded line and the one being inserted, whose number is still null.
    for (int row = 0; row <= lines.recordCount(); ++row) {
        const QVariant number = lines.valueAt(row, QryDetNmTivarCOD_CONS);
        if (!number.isNull())
            largest = std::max(largest, number.toInt());
    }
    return largest;
}

void TDtmNmTivar::QryDetNmTivarAfterEdit(DataSet& DataSet) {
    writtenEmployee_.reset();
    checkedContract_.reset();
    stamp(DataSet, QStringLiteral("M"));
}

void TDtmNmTivar::QryDetNmTivarCalcFields(DataSet& DataSet) {
    if (QryDetNmTivarCOD_EMPL->isNull())
        return;
    // A row read with the chain names an employee whose names came with it; one being written is looked
    // up at once when its employee changes. A write of another of its fields (the numbers a save gives
    // too) keeps the names the line's employee has.
    std::optional<EmployeeNames::Names> names;
    const QVariant employee = QryDetNmTivarCOD_EMPL->value();
    if (DataSet.state() == platform::DataSetState::Browse)
        names = loadedLineNames(employee.toDouble());
    else if (writtenEmployee_ && writtenEmployee_->employee == employee)
        names = writtenEmployee_->names;
    else if (DataSet.valueBeforeEdit(QryDetNmTivarCOD_EMPL) == employee)
        names = lineNames_.find(employee.toDouble());
    if (!names) {
        QVariant resultado;
        BuscarDato(QStringLiteral("APE_EMPL, NOM_EMPL"), QStringLiteral("BI_EMPLE"),
                   {QStringLiteral("COD_EMPL")}, {numberCondition(QryDetNmTivarCOD_EMPL)}, resultado);
        const SClientDataSet& consulta = requireQryConsulta();
        names = EmployeeNames::Names{consulta.fieldByName(QStringLiteral("NOM_EMPL"))->asString(),
                                     consulta.fieldByName(QStringLiteral("APE_EMPL"))->asString()};
        lineNames_.remember(employee.toDouble(), *names);
        if (DataSet.state() != platform::DataSetState::Browse)
            writtenEmployee_ = WrittenEmployee{employee, *names};
    }
    QryDetNmTivarDtfNomEmpl->setAsString(names->first);
    QryDetNmTivarDtfApeEmpl->setAsString(names->last);
}

// The new value stays in the field when the check fails; the error leaves whatever wrote it.
void TDtmNmTivar::QryDetNmTivarNRO_CONTChange(Field& /*Sender*/) {
    if (QryDetNmTivarNRO_CONT->isNull())
        return;
    checkContract();
}

void TDtmNmTivar::checkContract() {
    if (QryDetNmTivarCOD_EMPL->isNull())
        throw platform::DatabaseError(QStringLiteral("No se ha selecionado la identificación del empleado"),
                                      QryDetNmTivarNRO_CONT->objectName());
    const CheckedContract line{QryDetNmTivarCOD_EMPL->value(), QryDetNmTivarNRO_CONT->value()};
    if (checkedContract_ == line)
        return;
    QVariant resultado;
    // A contract number that happens to read as a date is still a contract number.
    buscar(QStringLiteral("COD_EMPL"), QStringLiteral("NM_CONTR"),
           {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("IND_ACTI")},
           {numberCondition(QryDetNmTivarCOD_EMPL), quotedLiteral(QryDetNmTivarNRO_CONT->asString()),
            QStringLiteral("'A'")},
           resultado, {QStringLiteral("NRO_CONT")});
    if (requireQryConsulta().eof())
        throw platform::DatabaseError(QStringLiteral("Numero de contrato no existe o no esta activo"),
                                      QryDetNmTivarNRO_CONT->objectName());
    checkedContract_ = line;
}

// A new line nothing was written into is dropped, as a grid drops an untouched insert. Any other
// line is stored only with an employee and one of the employee's active contracts of the company,
// whatever path posts it (Enter after a refused contract, the navigator, a save).
void TDtmNmTivar::checkLineBeforePost(DataSet& DataSet) {
    if (DataSet.state() == platform::DataSetState::Insert && !DataSet.modified()) {
        DataSet.cancel();
        return;
    }
    if (QryDetNmTivarNRO_CONT->isNull() && !QryDetNmTivarCOD_EMPL->isNull())
        throw platform::DatabaseError(QStringLiteral("Numero de contrato no existe o no esta activo"),
                                      QryDetNmTivarNRO_CONT->objectName());
    checkContract();
}

// ---------------------------------------------------------------- lookup

void TDtmNmTivar::BuscarDato(const QString& Campos, const QString& Tabla, const QStringList& Columnas,
                             const QStringList& Valores, QVariant& Resultado) {
    buscar(Campos, Tabla, Columnas, Valores, Resultado, {});
}

void TDtmNmTivar::buscar(const QString& campos, const QString& tabla, const QStringList& columnas,
                         const QStringList& valores, QVariant& resultado, const QStringList& textColumns) {
    SClientDataSet& consulta = requireQryConsulta();
    const LookupQueryText query =
        LookupQueryText::build(campos, tabla, columnas, valores, currentCompany(), textColumns);
    consulta.close();
    consulta.setCommandText(query.text);
    for (int k = 0; k < query.dates.size(); ++k)
        platform::Params::setAsDateTime(consulta.params()[k], platform::strToDateTime(query.dates[k]));
    consulta.open();
    resultado = consulta.eof() ? QVariant() : consulta.field(0)->value();
}

std::optional<EmployeeNames::Names> TDtmNmTivar::loadedLineNames(double employee) {
    SDCOMConnection* connection = QryDetNmTivar->remoteServer();
    if (connection == nullptr)
        return std::nullopt;
    if (!lineNames_.fetched())
        lineNames_.fetch(*connection, currentCompany(),
                         QryDetNmTivar->params().paramByName(QStringLiteral("COD_CADE")).value.toDouble());
    if (std::optional<EmployeeNames::Names> names = lineNames_.find(employee))
        return names;
    // A line the chain's fetch did not cover (read in since, or naming no employee of BI_EMPLE): those of
    // every loaded line are asked at once.
    QList<double> unknown{employee};
    QSet<double> listed{employee};
    for (int row = 0; row < QryDetNmTivar->recordCount(); ++row) {
        const QVariant other = QryDetNmTivar->valueAt(row, QryDetNmTivarCOD_EMPL);
        if (!other.isNull() && !listed.contains(other.toDouble()) && !lineNames_.find(other.toDouble())) {
            listed.insert(other.toDouble());
            unknown.append(other.toDouble());
        }
    }
    lineNames_.fetchEmployees(*connection, currentCompany(), unknown);
    return lineNames_.find(employee);
}

SClientDataSet& TDtmNmTivar::requireQryConsulta() const {
    if (!QryConsulta_)
        throw platform::DatabaseError(
            QStringLiteral("La ventana principal no está disponible para consultas"), objectName());
    return *QryConsulta_;
}
