#pragma once
// Suite components: QbeOperator, QbeField, QbeCriterion.

#include "platform/data/FieldType.h"
#include "platform/runtime/Export.h"

#include <QList>
#include <QString>
#include <QStringList>

/// Comparisons the query-by-example form offers, in the order of its operator combo.
enum class QbeOperator { Igual, Distinto, Menor, Mayor, MenorIgual, MayorIgual, Contiene, EmpiezaPor };

/// A field the criteria form offers: its name, the label it shows, and its type.
struct QbeField {
    QString name;
    QString label;
    platform::FieldType type = platform::FieldType::String;
};

/// One row of the criteria form with a value typed in it.
struct QbeCriterion {
    QString fieldName;
    platform::FieldType type = platform::FieldType::String;
    QbeOperator op = QbeOperator::Igual;
    QString valor;
};
using QbeCriteria = QList<QbeCriterion>;

/// The captions of the operators, in the order of QbeOperator.
WX_EXPORT QStringList qbeOperatorCaptions();
