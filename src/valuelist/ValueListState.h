#pragma once
// Value list: the state that the opener and its dialog share between openings.

#include <QPointer>
#include <QString>
#include <QStringList>

class TWPField;

// Everything here runs on the interface thread; the modal dialog keeps it from being entered twice.

/// The picker being served; it keeps pointing at the last one after the dialog closed.
extern QPointer<TWPField> gPField;
/// The titles list of the last opening (the picker's own list, not a copy); valid while it lives.
extern const QStringList* gSlTitulos;
/// Set when the dialog was ended by a double click on a row; cleared at each opening.
extern bool gBoDobleClic;
/// The search text as it was before the last key or value search; carried from one opening to the
/// next, emptied when the dialog is freed.
extern QString gStBusqueda;
