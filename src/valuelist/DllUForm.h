#pragma once
// Value list: DllUForm.

#include "valuelist/ValueListState.h"

#include <QString>
#include <QStringList>

class SDCOMConnection;
class TWPField;
namespace platform {
class DataSet;
}

// The value-list unit: the opener; the dialog it serves is one of the module's objects, handed over by
// whoever creates it. Everything here runs on the interface thread; the modal
// dialog keeps it from being entered twice.

class TCaptura;

/// Makes `dialog` the one every opening uses, until it is freed or another one is handed over.
void serveValueLists(TCaptura& dialog);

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
