/*
 * Shows a record's notes in a read-only table and takes a new one from a text box. All access goes
 * through two functions given to the constructor: leer_ returns the whole list and agregar_ stores
 * one note. After an addition the list is read again, so the table shows what leer_ returns and
 * not a local guess.
 */
#include "suite/controls/TFrmNotas.h"

#include "platform/runtime/EventGuard.h"
#include "platform/runtime/FormatSettings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

TFrmNotas::TFrmNotas(const QString& tituloForma, Leer leer, Agregar agregar, QWidget* parent)
    : QDialog(parent)
    , leer_(std::move(leer))
    , agregar_(std::move(agregar)) {
    setObjectName(QStringLiteral("FrmNotas"));
    setWindowTitle(QStringLiteral("Notas / Alertas - %1").arg(tituloForma));
    GrdNotas = new QTableWidget(0, 4, this);
    GrdNotas->setObjectName(QStringLiteral("GrdNotas"));
    GrdNotas->setHorizontalHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                                         QStringLiteral("Alerta"), QStringLiteral("Nota")});
    GrdNotas->horizontalHeader()->setStretchLastSection(true);
    GrdNotas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdNotas->setSelectionBehavior(QAbstractItemView::SelectRows);
    MemNota = new QPlainTextEdit(this);
    MemNota->setObjectName(QStringLiteral("MemNota"));
    MemNota->setPlaceholderText(QStringLiteral("Nueva nota"));
    // A note is plain text: Tab goes on to the next control as everywhere else in the dialog.
    MemNota->setTabChangesFocus(true);
    GrdNotas->setAccessibleName(QStringLiteral("Notas de la cadena"));
    // Tab leaves the table instead of walking through its cells.
    GrdNotas->setTabKeyNavigation(false);
    MemNota->setAccessibleName(QStringLiteral("Texto de la nota nueva"));
    ChkAlerta = new QCheckBox(QStringLiteral("Alerta"), this);
    ChkAlerta->setObjectName(QStringLiteral("ChkAlerta"));
    BtnAgregar = new QPushButton(QStringLiteral("Agregar"), this);
    BtnAgregar->setObjectName(QStringLiteral("BtnAgregar"));
    BtnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ChkAlerta);
    buttons->addStretch(1);
    buttons->addWidget(BtnAgregar);
    buttons->addWidget(BtnCerrar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GrdNotas, 2);
    layout->addWidget(MemNota, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    // guarded stands between addNote and Qt's event loop, through which an exception from agregar_
    // or leer_ must not pass.
    connect(BtnAgregar, &QPushButton::clicked, this, [this] { platform::guarded([this] { addNote(); }); });
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills the table built above. It is not guarded, so an error from leer_
    // leaves the constructor and no dialog is created.
    showNotes();
}

TFrmNotas::~TFrmNotas() = default;

void TFrmNotas::showNotes() {
    const QList<Nota> list = leer_();
    // A shorter list drops the surplus rows; in the rows that stay, setItem deletes the old item
    // and the table owns the new one.
    GrdNotas->setRowCount(int(list.size()));
    const QString format = platform::formatSettings().shortDateFormat + QStringLiteral(" hh:mm");
    for (int row = 0; row < list.size(); ++row) {
        const Nota& n = list[row];
        // The cells follow the order of the header labels set in the constructor.
        const QStringList cells{n.fecha.toString(format), n.usuario,
                                n.alerta ? QStringLiteral("SI") : QStringLiteral("NO"), n.texto};
        for (int c = 0; c < cells.size(); ++c)
            GrdNotas->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // Date, user and flag on one line each; the note takes the rest of the width and wraps.
    for (int c = 0; c < 3; ++c)
        GrdNotas->resizeColumnToContents(c);
    // After the columns, because the height of a wrapped note depends on its column's width.
    GrdNotas->resizeRowsToContents();
}

void TFrmNotas::addNote() {
    // Stored before the box is cleared: if agregar_ throws, the text and the flag stay for another
    // try.
    agregar_(MemNota->toPlainText(), ChkAlerta->isChecked());
    MemNota->clear();
    ChkAlerta->setChecked(false);
    showNotes();
}
