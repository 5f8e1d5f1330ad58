#pragma once
// Report engine, expressions and script: ExpressionFunction.

#include <QString>
#include <QVariantList>

namespace report {

/// A built-in function of expressions; it raises platform::Error for an argument it cannot use.
struct ExpressionFunction {
    const char* name;
    int arity;
    QVariant (*call)(const QVariantList& arguments);
};

/// The built-in function of that name (case-insensitive), or null.
const ExpressionFunction* findFunction(const QString& name);

} // namespace report
