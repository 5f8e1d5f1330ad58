#include "valuelist/TCaptura.h"

TCaptura::TCaptura(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Captura"));
}

void TCaptura::create() {}
