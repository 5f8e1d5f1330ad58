#pragma once
// Report engine, expressions and script: EvalContext.

#include <QString>
#include <QVariant>

namespace report {

/// What an expression can read while the report prepares: field values of data sources, report
/// variables (with the engine's own, such as Page and Date) and properties of template objects.
/// Each call raises platform::Error when the name is unknown.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual QVariant field(const QString& dataSet, const QString& field) = 0;
    virtual QVariant variable(const QString& name) = 0;
    virtual QVariant property(const QString& object, const QString& property) = 0;
};

} // namespace report
