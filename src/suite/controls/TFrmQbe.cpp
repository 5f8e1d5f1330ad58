/*
 * Offers one row per field with an operator and a value, and turns the filled rows into criteria.
 * buildRows creates the rows and puts the current criteria back into them; rows_ keeps their
 * widgets, which criteria and clearCriteria then work on. Accepting runs the optional validate
 * function first, and the dialog closes only if that raises no error.
 */
#include "suite/controls/TFrmQbe.h"

#include "platform/runtime/Errors.h"
#include "platform/runtime/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TFrmQbe::TFrmQbe(const QList<QbeField>& fields, const QbeCriteria& current, const QString& dateMask,
                 QWidget* parent)
    : QDialog(parent)
    , fields_(fields) {
    setObjectName(QStringLiteral("FrmQbe"));
    setWindowTitle(QStringLiteral("Filtrar por ejemplo"));
    buildRows(current, dateMask);
}

TFrmQbe::~TFrmQbe() = default;

void TFrmQbe::buildRows(const QbeCriteria& current, const QString& dateMask) {
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Campo")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Operador")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor")), 0, 2);
    for (const QbeField& field : fields_) {
        Row row{field, new QComboBox, new QLineEdit};
        row.op->setObjectName(QStringLiteral("CmbOperador") + field.name);
        row.op->setAccessibleName(QStringLiteral("Operador de %1").arg(field.label));
        row.value->setAccessibleName(QStringLiteral("Valor de %1").arg(field.label));
        row.op->addItems(qbeOperatorCaptions());
        row.value->setObjectName(QStringLiteral("EdtValor") + field.name);
        if (field.type == platform::FieldType::DateTime)
            row.value->setPlaceholderText(dateMask);
        // Names match in any letter case. The loop does not stop at a match, so if a field has two
        // criteria the later one is shown.
        for (const QbeCriterion& c : current)
            if (c.fieldName.compare(field.name, Qt::CaseInsensitive) == 0) {
                // The enum value serves as the combo index because the captions are in the same
                // order: Contiene is 6, the seventh caption.
                row.op->setCurrentIndex(int(c.op));
                row.value->setText(c.valor);
            }
        // rowCount() is the next free line: the headings take 0, so the first field gets 1.
        const int line = grid->rowCount();
        auto* caption = new QLabel(field.label);
        caption->setBuddy(row.value);
        grid->addWidget(caption, line, 0);
        grid->addWidget(row.op, line, 1);
        grid->addWidget(row.value, line, 2);
        rows_.append(row);
    }
    // The rows stay under their headings however tall the form is.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(2, 1);
    auto* inner = new QWidget;
    // The labels, combos and edits were created without a parent; setting the layout makes `inner`
    // their parent, and the scroll area then owns `inner`.
    inner->setLayout(grid);
    auto* scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    // Its rows take the focus, not the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnAceptar"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("BtnCancelar"));
    // The reset role neither accepts nor rejects, so the form stays open after clearing.
    QPushButton* clear = buttons->addButton(QStringLiteral("Limpiar"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("BtnLimpiar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmQbe::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFrmQbe::reject);
    connect(clear, &QPushButton::clicked, this, &TFrmQbe::clearCriteria);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    resize(520, 360);
}

// A value of blanks only leaves its row out, but any other is handed over untrimmed: " 5 " keeps
// its spaces.
QbeCriteria TFrmQbe::criteria() const {
    QbeCriteria list;
    for (const Row& row : rows_)
        if (!row.value->text().trimmed().isEmpty())
            list.append(
                {row.field.name, row.field.type, QbeOperator(row.op->currentIndex()), row.value->text()});
    return list;
}

void TFrmQbe::clearCriteria() {
    // Changes only the form; the caller sees the empty criteria once the form is accepted.
    for (const Row& row : rows_) {
        row.op->setCurrentIndex(0);
        row.value->clear();
    }
}

void TFrmQbe::accept() {
    if (validate) {
        try {
            // Only platform::Error is handled here; another exception leaves accept() with the
            // form still open.
            validate(criteria());
        } catch (const platform::Error& error) {
            platform::messageBox(error.message(), windowTitle(), platform::MessageButtons::Ok,
                                 platform::MessageIcon::Error);
            // Returning before QDialog::accept keeps the form open with the typed values in place.
            return;
        }
    }
    QDialog::accept();
}
