#include "suite/controls/TWendaxDBgrid.h"

#include <QPalette>

TWendaxDBgrid::TWendaxDBgrid(QWidget* parent)
    : platform::DBGrid(parent) {
    // The suite's look: white and pale rows, the current cell in the selection colour.
    setColorFilaA(Qt::white);
    setColorFilaB(QColor(236, 242, 250));
    setColorFoco(cellPalette().color(QPalette::Highlight));
}

TWendaxDBgrid::~TWendaxDBgrid() = default;
