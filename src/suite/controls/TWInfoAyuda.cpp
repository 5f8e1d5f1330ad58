/*
 * Gives forms a parented QObject that adds no behaviour.
 */
#include "suite/controls/TWInfoAyuda.h"

TWInfoAyuda::TWInfoAyuda(QObject* parent)
    : QObject(parent) {}

TWInfoAyuda::~TWInfoAyuda() = default;
