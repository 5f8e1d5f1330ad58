/*
 * Defines the module's shared object references, all null until a load.
 */
#include "host/ModuleObjects.h"

QPointer<TDtmNmTivar> DtmNmTivar;
QPointer<TDtmReporte> DtmReporte;
QPointer<TFrmNmTivar> FrmNmTivar;
QPointer<TCaptura> Captura;
QPointer<TFrmNmTivar> gFrmPrincipal;
