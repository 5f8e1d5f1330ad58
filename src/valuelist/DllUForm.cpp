/*
 * Opens the value list on the one dialog handed to serveValueLists and tells the caller whether a
 * row was accepted. AbrirListaValores reads the settings off a picker and passes them to
 * MostrarListaValores, which sets the shared globals, runs TCaptura::showList and hands the chosen
 * values back.
 */
#include "valuelist/DllUForm.h"

#include "platform/data/DataSet.h"
#include "platform/runtime/Errors.h"
#include "suite/controls/TWPField.h"
#include "suite/providers/SDCOMConnection.h"
#include "valuelist/TCaptura.h"

namespace {

// The dialog that serves every opening: the one created last; empty once it is freed.
QPointer<TCaptura> servingDialog;

TCaptura& dialog() {
    if (!servingDialog)
        throw platform::Error(QStringLiteral("La lista de valores no está creada"),
                              QStringLiteral("Captura"));
    return *servingDialog;
}

} // namespace

void serveValueLists(TCaptura& dialog) {
    servingDialog = &dialog;
}

bool AbrirListaValores(TWPField* picker) {
    if (!picker)
        throw platform::InvalidCastError(QStringLiteral("Conversión de tipo no válida"),
                                         QStringLiteral("TWPField"));
    // A picker with Tag 0 has its query run at once; with another Tag, FormShow clicks the query
    // button instead.
    dialog().FBoAbrir = picker->Tag == 0;
    gPField = picker;
    return MostrarListaValores(picker->RemoteServer, picker->DataSet, picker->SQL, picker->Variables,
                               picker->Destino, picker->ValoresElegidos, picker->Titulos, picker->Titulo);
}

bool MostrarListaValores(SDCOMConnection* remoteServer, platform::DataSet* dataSet, const QStringList& sql,
                         const QStringList& variables, const QStringList& destino,
                         QStringList& valoresElegidos, const QStringList& titulos, const QString& caption) {
    TCaptura& c = dialog();
    // Reset here, since a double click in an earlier opening would otherwise turn a Cancel into an
    // acceptance.
    gBoDobleClic = false;
    gSlTitulos = &titulos;
    bool result = c.showList({remoteServer, dataSet, sql, variables, destino, caption});
    // A double click ends the dialog with Cancel, after it accepted a row.
    if (gBoDobleClic)
        result = true;
    if (!c.FValores.isEmpty())
        valoresElegidos = c.FValores;
    return result;
}
