#include "window/TFrmNmTivar.h"

TFrmNmTivar::TFrmNmTivar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmNmTivar"));
}

void TFrmNmTivar::create() {}

void TFrmNmTivar::CambiarAltura(int value) {
    resize(width(), value);
}

void TFrmNmTivar::CambiarTamano(int first, int second) {
    resize(first, second);
}
