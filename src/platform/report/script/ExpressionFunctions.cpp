/*
 * Holds the built-in functions of expressions and finds them by name. The parser looks a function
 * up once and checks the argument count against its arity; the functions rely on that and index
 * their arguments directly.
 */
#include "platform/report/script/ExpressionFunctions.h"

#include "platform/runtime/Errors.h"

#include <array>

namespace report {

namespace {

// Turns a failed conversion into an error, where toLongLong alone would pass on a 0.
qlonglong toInteger(const QVariant& value) {
    bool ok = false;
    const qlonglong result = value.toLongLong(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("\"%1\" no es un entero").arg(value.toString()));
    return result;
}

QVariant trim(const QVariantList& args) {
    return args[0].toString().trimmed();
}
QVariant upperCase(const QVariantList& args) {
    return args[0].toString().toUpper();
}
QVariant lowerCase(const QVariantList& args) {
    return args[0].toString().toLower();
}
QVariant length(const QVariantList& args) {
    return qlonglong(args[0].toString().size());
}
// Pascal's Copy counts from 1.
QVariant copy(const QVariantList& args) {
    // A start below 1 is moved to 1 without shortening the count: Copy('abcdef', 0, 2) gives "ab".
    const qlonglong from = std::max<qlonglong>(1, toInteger(args[1]));
    // The count is held at 0 because mid() takes a negative length as "to the end".
    return args[0].toString().mid(from - 1, std::max<qlonglong>(0, toInteger(args[2])));
}
QVariant intToStr(const QVariantList& args) {
    return QString::number(toInteger(args[0]));
}

const std::array kFunctions = {
    ExpressionFunction{"Trim", 1, trim},           ExpressionFunction{"UpperCase", 1, upperCase},
    ExpressionFunction{"LowerCase", 1, lowerCase}, ExpressionFunction{"Length", 1, length},
    ExpressionFunction{"Copy", 3, copy},           ExpressionFunction{"IntToStr", 1, intToStr},
};

} // namespace

// Returns a pointer into the static table, so callers may keep it.
const ExpressionFunction* findFunction(const QString& name) {
    for (const ExpressionFunction& function : kFunctions)
        if (name.compare(QLatin1String(function.name), Qt::CaseInsensitive) == 0)
            return &function;
    return nullptr;
}

} // namespace report
