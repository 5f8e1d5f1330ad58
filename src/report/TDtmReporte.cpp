#include "report/TDtmReporte.h"

TDtmReporte::TDtmReporte(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("DtmReporte"));
}

void TDtmReporte::create() {}
