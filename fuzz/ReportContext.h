#pragma once

#include "platform/report/script/Script.h"
#include "platform/runtime/Errors.h"

#include <QHash>

namespace fuzz {

/// What the report context raises for a name it does not know: the one error besides ParseError
/// that an expression may let out.
class UnknownName : public platform::Error {
public:
    using Error::Error;
};

/// A small report as expressions and the script see it: data set DS with fields of every kind the
/// engine prints (N, BIG, F, S, NUM, D, DT, Z null), the variables Page, Titulo and Vacia, and the
/// objects Memo1 and Band1 whose Text and Visible the script may set.
class ReportContext : public report::ScriptContext {
public:
    QVariant field(const QString& dataSet, const QString& field) override;
    QVariant variable(const QString& name) override;
    QVariant property(const QString& object, const QString& property) override;
    void setProperty(const QString& object, const QString& property, const QVariant& value) override;

private:
    QHash<QString, QVariant> properties_; // "OBJECT.PROPERTY" upper-cased -> value
};

} // namespace fuzz
