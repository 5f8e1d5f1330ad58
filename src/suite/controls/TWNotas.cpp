/*
 * Keeps the notes of a form's current record in GN_NOTAS and lists or adds them. Both reading and
 * adding turn the record into a text key with valorLlave and reload cdsNotas_ through openNotes;
 * addNote then appends to that same set and sends the row at once. qryNotas_ serves only to find
 * the next note code. A click runs mostrar, whose dialog calls back into notas and addNote, so the
 * data set, the connection and the form's names must be set before the first click.
 */
#include "suite/controls/TWNotas.h"

#include "platform/controls/StandardIcon.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"
#include "suite/controls/TFrmNotas.h"
#include "suite/form/RecordNumbering.h"
#include "suite/providers/SClientDataSet.h"

#include <QStyle>

using platform::DatabaseError;

namespace {

constexpr int maxAttempts = 5;

QString notesQuery() {
    return QStringLiteral(
        "SELECT COD_NOTA, NOM_FORM, CAM_LLAV, VAL_LLAV, COD_USUA, FEC_NOTA, TEX_NOTA, IND_ALER "
        "FROM GN_NOTAS WHERE NOM_FORM = :NOM_FORM AND CAM_LLAV = :CAM_LLAV "
        "AND VAL_LLAV = :VAL_LLAV ORDER BY FEC_NOTA, COD_NOTA");
}

void setValue(platform::DataSet& ds, const char* field, const QVariant& value) {
    ds.fieldByName(QLatin1String(field))->setValue(value);
}

} // namespace

TWNotas::TWNotas(QWidget* parent)
    : QToolButton(parent)
    , cdsNotas_(new SClientDataSet(this, QStringLiteral("CdsNotas")))
    , qryNotas_(new SClientDataSet(this, QStringLiteral("QryNotas"))) {
    setToolTip(QStringLiteral("Notas / Alertas"));
    setIcon(platform::standardIcon(QStyle::SP_FileDialogInfoView));
    setAutoRaise(true);
    cdsNotas_->setProviderName(QStringLiteral("DtsPGnNotas"));
    cdsNotas_->setSMainTable(QStringLiteral("GN_NOTAS"));
    qryNotas_->setProviderName(QStringLiteral("DtsPConsulta"));
    // An exception must not leave a slot and travel through Qt's event loop, so mostrar runs
    // inside platform::guarded.
    connect(this, &QToolButton::clicked, this, [this] { platform::guarded([this] { mostrar(); }); });
}

TWNotas::~TWNotas() = default;

// Both sets need the connection: addNote looks up the code through one and saves through the
// other.
void TWNotas::setRemoteServer(SDCOMConnection* connection) {
    remoteServer_ = connection;
    cdsNotas_->setRemoteServer(connection);
    qryNotas_->setRemoteServer(connection);
}

// The column order is part of the stored key: CampoLlave first, then camposClave_ or, if that is
// empty, the data columns starting with COD_, each name once whatever its case. Changing the list
// or its order puts notes already stored out of reach. The caller must have checked dataSet_, as
// valorLlave does.
QStringList TWNotas::keyFieldNames() const {
    QStringList names;
    if (!CampoLlave.isEmpty())
        names.append(CampoLlave);
    QStringList rest = camposClave_;
    if (rest.isEmpty())
        for (const platform::Field* f : dataSet_->fields())
            if (f->fieldKind() == platform::FieldKind::Data &&
                f->fieldName().startsWith(u"COD_", Qt::CaseInsensitive))
                rest.append(f->fieldName());
    for (const QString& name : std::as_const(rest))
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    return names;
}

QString TWNotas::valorLlave() const {
    if (!dataSet_ || !dataSet_->active() || dataSet_->isEmpty())
        throw DatabaseError(QStringLiteral("No hay un registro al que asociar las notas"), objectName());
    // If CampoLlave names a column holding 15 and the one other key column holds 1, the key is
    // "15|1".
    QStringList parts;
    for (const QString& name : keyFieldNames())
        parts.append(dataSet_->fieldByName(name)->asString());
    return parts.join(u'|');
}

// The three values bound here are the ones addNote writes to a new row; if they differed, a saved
// note would not be listed.
void TWNotas::openNotes(const QString& key) {
    cdsNotas_->close();
    cdsNotas_->setCommandText(notesQuery());
    const auto bind = [this](const char* name, const QString& value) {
        platform::Params::setAsString(cdsNotas_->params().paramByName(QLatin1String(name)), value);
    };
    bind("NOM_FORM", Forma);
    bind("CAM_LLAV", CampoLlave);
    bind("VAL_LLAV", key);
    cdsNotas_->open();
}

QList<Nota> TWNotas::notas() {
    openNotes(valorLlave());
    QList<Nota> list;
    const auto f = [this](const char* name) { return cdsNotas_->fieldByName(QLatin1String(name)); };
    for (int row = 0; row < cdsNotas_->recordCount(); ++row)
        list.append({cdsNotas_->valueAt(row, f("COD_NOTA")).toInt(),
                     cdsNotas_->valueAt(row, f("FEC_NOTA")).toDateTime(),
                     cdsNotas_->valueAt(row, f("COD_USUA")).toString().trimmed(),
                     cdsNotas_->valueAt(row, f("TEX_NOTA")).toString(),
                     cdsNotas_->valueAt(row, f("IND_ALER")).toString().trimmed() == u"S"});
    return list;
}

// Uses qryNotas_, so the row waiting in cdsNotas_ is left alone while the number is looked up.
int TWNotas::nextCode() {
    return nextFreeNumber(*qryNotas_, QStringLiteral("GN_NOTAS"), QStringLiteral("COD_NOTA"), {});
}

void TWNotas::addNote(const QString& texto, bool alerta) {
    if (texto.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Escriba el texto de la nota"), objectName());
    // A record not saved yet may still take another number, or never be saved: its notes would go to
    // whichever record gets the number.
    if (dataSet_ && dataSet_->currentRowIsNew())
        throw DatabaseError(QStringLiteral("Grabe el registro antes de agregarle notas"), objectName());
    const QString key = valorLlave();
    // Opening the set brings the fields that the length check needs and the rows the new one is
    // appended to.
    openNotes(key);
    // Said before the row is started: a note is never stored cut.
    const platform::Field* text = cdsNotas_->fieldByName(QStringLiteral("TEX_NOTA"));
    // A size of 0 means no limit. With size 200, a text of 200 characters passes and one of 201 is
    // refused.
    if (text->size() > 0 && texto.size() > text->size())
        throw DatabaseError(
            QStringLiteral("La nota tiene %1 caracteres y admite como máximo %2: acórtela para "
                           "agregarla.")
                .arg(texto.size())
                .arg(text->size()),
            objectName());
    cdsNotas_->append();
    setValue(*cdsNotas_, "NOM_FORM", Forma);
    setValue(*cdsNotas_, "CAM_LLAV", CampoLlave);
    setValue(*cdsNotas_, "VAL_LLAV", key);
    setValue(*cdsNotas_, "COD_USUA", CodigoUsuario);
    setValue(*cdsNotas_, "FEC_NOTA", QDateTime::currentDateTime());
    setValue(*cdsNotas_, "TEX_NOTA", texto);
    setValue(*cdsNotas_, "IND_ALER", alerta ? QStringLiteral("S") : QStringLiteral("N"));
    // The code is looked up afresh on each pass. Only a taken key is tried again; the fifth such
    // failure, like any other error, goes to the caller.
    for (int attempt = 1;; ++attempt) {
        // Two users adding a note at once may pick the same code: the later one takes the next.
        cdsNotas_->edit();
        setValue(*cdsNotas_, "COD_NOTA", nextCode());
        try {
            cdsNotas_->applyUpdates();
            return;
        } catch (const platform::UpdateConflictError& error) {
            if (error.reason() != platform::UpdateConflictError::Reason::KeyTaken || attempt == maxAttempts)
                throw;
        }
    }
}

void TWNotas::mostrar() {
    TFrmNotas dialog(
        TituloForma, [this] { return notas(); },
        [this](const QString& texto, bool alerta) { addNote(texto, alerta); }, window());
    dialog.exec();
}
