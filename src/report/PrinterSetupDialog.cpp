#include "report/PrinterSetupDialog.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

PrinterSetupDialog::PrinterSetupDialog(const QString& componentName, QObject* parent)
    : QObject(parent)
    , printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(componentName);
}

PrinterSetupDialog::~PrinterSetupDialog() = default;

bool PrinterSetupDialog::execute(QWidget* parent) {
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setObjectName(objectName());
    dialog.setWindowTitle(QStringLiteral("Configurar impresora"));
    // Only the printer and its paper: copies and page ranges belong to each print.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    // The set-up only chooses: its accept button must not promise a print.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* accept = buttons->button(QDialogButtonBox::Ok))
            accept->setText(QStringLiteral("&Aceptar"));
    const bool ok = dialog.exec() == QDialog::Accepted;
    accepted_ = accepted_ || ok;
    return ok;
}

void PrinterSetupDialog::applyTo(QPrinter& target) const {
    if (!accepted_)
        return;
    target.setPrinterName(printer_->printerName());
    target.setOutputFileName(printer_->outputFileName());
    target.setPageLayout(printer_->pageLayout());
}
