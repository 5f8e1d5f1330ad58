#pragma once
// Report module: PrinterSetupDialog.

#include <QObject>
#include <memory>

class QPrinter;
class QWidget;

/// The printer set-up: the printer and paper the report module prints on. execute() shows the system's
/// printer dialog modally; what the user accepts stays for the runs that follow (printing without
/// preview, and the preview's own printing).
class PrinterSetupDialog : public QObject {
    Q_OBJECT
public:
    explicit PrinterSetupDialog(const QString& componentName, QObject* parent = nullptr);
    ~PrinterSetupDialog() override;

    /// Shows the dialog; true when the user accepted it.
    bool execute(QWidget* parent = nullptr);
    /// Whether a set-up was accepted since the module was created.
    bool accepted() const { return accepted_; }

    QPrinter& printer() const { return *printer_; }
    /// Gives `target` the chosen printer and page set-up, when one was accepted.
    void applyTo(QPrinter& target) const;

private:
    std::unique_ptr<QPrinter> printer_;
    bool accepted_ = false;
};
