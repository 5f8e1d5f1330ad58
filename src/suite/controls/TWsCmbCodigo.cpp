/*
 * Pairs combo entries with codes by filling and clearing both lists together.
 */
#include "suite/controls/TWsCmbCodigo.h"

TWsCmbCodigo::TWsCmbCodigo(QWidget* parent)
    : QComboBox(parent) {
    setEditable(false);
}

TWsCmbCodigo::~TWsCmbCodigo() = default;

// currentIndex() is -1 with no selection; the lower bound turns that into an empty code.
QString TWsCmbCodigo::codigo(int index) const {
    return index >= 0 && index < Codigos.size() ? Codigos.at(index) : QString();
}

void TWsCmbCodigo::clearAll() {
    Codigos.clear();
    clear();
}

void TWsCmbCodigo::addEntry(const QString& text, const QString& code) {
    Codigos.append(code);
    addItem(text);
}
