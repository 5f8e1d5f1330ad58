#pragma once
// Value list: DllUForm.

#include "host/ModuleObjects.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class SDCOMConnection;
class TWPField;
namespace platform {
class DataSet;
}

// The value-list unit: the opener and its module-wide state; the dialog Captura is one of the module's
// objects. Everything here runs on the interface thread; the modal dialog keeps it from being entered
// twice.

/// The picker being served; it keeps pointing at the last one after the dialog closed.
extern QPointer<TWPField> gPField;
/// The titles list of the last opening (the picker's own list, not a copy); valid while it lives.
extern const QStringList* gSlTitulos;
/// Set when the dialog was ended by a double click on a row; cleared at each opening.
extern bool gBoDobleClic;
/// The search text as it was before the last key or value search; carried from one opening to the
/// next, emptied when the dialog is freed.
extern QString gStBusqueda;

/// Shows the picker's value list; true when the user accepted a row (OK, Enter or a double click).
/// The chosen values land in the picker's ValoresElegidos (left as they were when nothing was
/// accepted). Errors of the query or of the target's rules are not caught. InvalidCastError for a null
/// picker; platform::Error when the dialog does not exist.
bool AbrirListaValores(TWPField* picker);

/// The work behind AbrirListaValores, with the picker's settings as separate arguments. `titulos` must
/// outlive the call (gSlTitulos keeps its address).
bool MostrarListaValores(SDCOMConnection* remoteServer, platform::DataSet* dataSet, const QStringList& sql,
                         const QStringList& variables, const QStringList& destino,
                         QStringList& valoresElegidos, const QStringList& titulos, const QString& caption);
