/*
 * Makes the picker draw its raised frame only under the mouse.
 */
#include "suite/controls/TWPField.h"

#include "platform/data/DataSet.h"

TWPField::TWPField(QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
}

TWPField::~TWPField() = default;
