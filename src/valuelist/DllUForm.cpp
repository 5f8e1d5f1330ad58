#include "valuelist/DllUForm.h"

#include "platform/data/DataSet.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"
#include "suite/controls/TWPField.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "valuelist/TCaptura.h"

#include <memory>

// `Captura` itself is defined with the module's other objects by the entry points.
QPointer<TWPField> gPField;
const QStringList* gSlTitulos = nullptr;
bool gBoDobleClic = false;
QString gStBusqueda;

namespace {

TCaptura& dialog() {
    if (!Captura)
        throw platform::Error(QStringLiteral("La lista de valores no está creada"),
                              QStringLiteral("Captura"));
    return *Captura;
}

bool holdsWhere(const QStringList& sql) {
    return std::any_of(sql.begin(), sql.end(),
                       [](const QString& line) { return line.toUpper().contains(QLatin1String("WHERE")); });
}

} // namespace

bool AbrirListaValores(TWPField* picker) {
    if (!picker)
        throw platform::InvalidCastError(QStringLiteral("Conversión de tipo no válida"),
                                         QStringLiteral("TWPField"));
    dialog().FBoAbrir = picker->Tag == 0;
    gPField = picker;
    return MostrarListaValores(picker->RemoteServer, picker->DataSet, picker->SQL, picker->Variables,
                               picker->Destino, picker->ValoresElegidos, picker->Titulos, picker->Titulo);
}

bool MostrarListaValores(SDCOMConnection* remoteServer, platform::DataSet* dataSet, const QStringList& sql,
                         const QStringList& variables, const QStringList& destino,
                         QStringList& valoresElegidos, const QStringList& titulos, const QString& caption) {
    TCaptura& c = dialog();
    bool result = false;
    gBoDobleClic = false;
    c.FVariables.clear();
    c.FValores.clear();
    c.FDestino.clear();
    c.FVariables.append(variables);
    c.FDestino.append(destino);
    c.FDataSet = dataSet;
    c.setWindowTitle(caption);

    // The list is closed between openings, also when one ends by an error.
    const auto closeList = [](SClientDataSet* ds) { ds->close(); };
    std::unique_ptr<SClientDataSet, decltype(closeList)> closing(c.CdsTmp, closeList);
    c.CdsTmp->close();
    c.CdsTmp->setRemoteServer(remoteServer);
    c.CdsTmp->setCommandText(QString());
    c.CdsTmp->setSql(sql);
    c.WSDBQbe1->SetDataset(c.CdsTmp);
    gSlTitulos = &titulos;
    c.WSDBQbe1->Tag = holdsWhere(sql) ? 1 : 0;
    platform::FormatSettings& formats = platform::formatSettings();
    if (formats.shortDateFormat.trimmed().isEmpty())
        formats.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    c.WSDBQbe1->MascaraFecha = formats.shortDateFormat;
    c.WSDBQbe1->ListaValores = true;
    c.WSDBQbe1->Inicializar(false);
    c.WSDBQbe1->Kquery(c.WSDBQbe1->Tag == 0 ? QStringLiteral(" WHERE 1=0") : QStringLiteral(" AND 1=0"));
    c.DBGrid1->setEnabled(true);

    // The show step runs before the modal loop, so that its errors leave the opening as the caller's.
    c.FormShow(&c);
    if (c.exec() == QDialog::Accepted)
        result = true;
    if (gBoDobleClic)
        result = true;
    if (!c.FValores.isEmpty())
        valoresElegidos = c.FValores;
    return result;
}
