#pragma once
// Suite components: TFrmNotas.

#include "platform/runtime/Export.h"
#include "suite/controls/Nota.h"

#include <QDialog>
#include <QList>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

/// The notes of one record: the list, and a box to add one more. The dialog reads the notes through
/// `leer` and adds one through `agregar` (whose errors it shows), so it knows nothing of where they are kept.
class WX_EXPORT TFrmNotas : public QDialog {
    Q_OBJECT
public:
    using Leer = std::function<QList<Nota>()>;
    using Agregar = std::function<void(const QString& texto, bool alerta)>;

    TFrmNotas(const QString& tituloForma, Leer leer, Agregar agregar, QWidget* parent = nullptr);
    ~TFrmNotas() override;

    QTableWidget* GrdNotas = nullptr;
    QPlainTextEdit* MemNota = nullptr;
    QCheckBox* ChkAlerta = nullptr;
    QPushButton* BtnAgregar = nullptr;
    QPushButton* BtnCerrar = nullptr;

private:
    void showNotes();
    void addNote();

    Leer leer_;
    Agregar agregar_;
};
