#pragma once
// Suite components: TFrmNotas.

#include "platform/runtime/Export.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TWNotas;

/// The notes of the current record of a notes button: the list, and a box to add one more.
class WX_EXPORT TFrmNotas : public QDialog {
    Q_OBJECT
public:
    TFrmNotas(TWNotas& notas, QWidget* parent = nullptr);
    ~TFrmNotas() override;

    QTableWidget* GrdNotas = nullptr;
    QPlainTextEdit* MemNota = nullptr;
    QCheckBox* ChkAlerta = nullptr;
    QPushButton* BtnAgregar = nullptr;
    QPushButton* BtnCerrar = nullptr;

private:
    void showNotes();
    void addNote();

    TWNotas& notas_;
};
