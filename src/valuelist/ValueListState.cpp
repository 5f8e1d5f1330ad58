/*
 * Holds the one definition of each global that ValueListState.h declares.
 */
#include "valuelist/ValueListState.h"

#include "suite/controls/TWPField.h"

QPointer<TWPField> gPField;
const QStringList* gSlTitulos = nullptr;
bool gBoDobleClic = false;
QString gStBusqueda;
