#include "data/TDtmNmTivar.h"

TDtmNmTivar::TDtmNmTivar(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("DtmNmTivar"));
}

void TDtmNmTivar::create() {}
