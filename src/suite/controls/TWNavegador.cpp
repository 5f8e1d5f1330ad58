/*
 * Builds the platform navigator already flat; setFlat can still undo it.
 */
#include "suite/controls/TWNavegador.h"

TWNavegador::TWNavegador(QWidget* parent)
    : platform::DBNavigator(parent) {
    setFlat(true);
}

TWNavegador::~TWNavegador() = default;
