#pragma once
// Suite components: TFrmQbe.

#include "platform/runtime/Export.h"
#include "suite/controls/QbeCriterion.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QLineEdit;

/// The criteria form of the query-by-example button: one row per offered field with its label, an
/// operator and a value. Accepting it first hands the criteria to `validate`; an error raised there
/// is shown through the message seam and the form stays open, so a value that does not convert can be
/// corrected. Rows are found by object name: "CmbOperador" and "EdtValor" followed by the field name.
class WX_EXPORT TFrmQbe : public QDialog {
    Q_OBJECT
public:
    using Validator = std::function<void(const QbeCriteria&)>;

    TFrmQbe(const QList<QbeField>& fields, const QbeCriteria& current, const QString& dateMask,
            QWidget* parent = nullptr);
    ~TFrmQbe() override;

    /// The rows with a value, in the order of the fields.
    QbeCriteria criteria() const;
    /// Empties every value and puts every operator back to "=".
    void clearCriteria();

    Validator validate;

    void accept() override;

private:
    struct Row {
        QbeField field;
        QComboBox* op;
        QLineEdit* value;
    };
    void buildRows(const QbeCriteria& current, const QString& dateMask);

    QList<QbeField> fields_;
    QList<Row> rows_;
};
