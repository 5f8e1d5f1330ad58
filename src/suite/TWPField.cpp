/*
 * A tool button that looks flat until the mouse enters.
 */
#include "suite/TWPField.h"

#include "platform/DataSet.h"

TWPField::TWPField(QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
}

TWPField::~TWPField() = default;
