/*
 * Supplies the operator captions. TFrmQbe casts the combo index to QbeOperator, so their order
 * must match.
 */
#include "suite/controls/QbeCriterion.h"

QStringList qbeOperatorCaptions() {
    return {QStringLiteral("="),        QStringLiteral("<>"),         QStringLiteral("<"),
            QStringLiteral(">"),        QStringLiteral("<="),         QStringLiteral(">="),
            QStringLiteral("contiene"), QStringLiteral("empieza por")};
}
