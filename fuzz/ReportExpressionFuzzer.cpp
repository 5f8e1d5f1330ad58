// Memo expressions and memo texts: a text parses or raises ParseError naming the memo and line; a
// parsed expression evaluates to a value or raises ParseError (a type fault) or the context's own
// error (an unknown name), and gives the same in parentheses.

#include "FuzzSupport.h"
#include "ReportContext.h"
#include "platform/report/script/Expression.h"
#include "platform/report/script/MemoText.h"
#include "platform/report/script/ValueFormatter.h"

#include <optional>
#include <variant>

namespace {

using report::Expression;
using report::MemoText;

const QString kWhere = QStringLiteral("Memo1");

// What an evaluation gave: a value (type and text), or the kind of error.
using Outcome = std::variant<std::pair<int, QString>, QString>;

void checkParseError(const platform::ParseError& error, const char* what) {
    fuzz::checkError(error, what, true);
    if (!error.where().startsWith(kWhere + QStringLiteral(", línea ")))
        fuzz::fail("errors name the memo and the line", error.where());
}

const QString kTooDeep = QStringLiteral("expresión demasiado anidada");

// The parse, or why it was refused.
std::variant<Expression, QString> parse(const QString& text) {
    try {
        return Expression::parse(text, kWhere);
    } catch (const platform::ParseError& error) {
        checkParseError(error, "a rejected expression says why and where");
        return error.message();
    }
}

template <typename Run> Outcome outcome(Run run) {
    try {
        const QVariant value = run();
        return std::pair(value.typeId(), value.toString());
    } catch (const platform::ParseError& error) {
        checkParseError(error, "a failed evaluation says why and where");
        return QStringLiteral("ParseError");
    } catch (const fuzz::UnknownName&) {
        return QStringLiteral("UnknownName");
    }
}

void checkExpression(const QString& text) {
    const auto expression = parse(text);
    if (!std::holds_alternative<Expression>(expression))
        return;
    fuzz::ReportContext context;
    const Outcome plain = outcome([&] { return std::get<Expression>(expression).evaluate(context); });
    // The line break ends a // comment that the text may finish with.
    const auto bracketed = parse(QStringLiteral("( ") + text + QStringLiteral("\n)"));
    // The parentheses are one level more: an expression at the nesting limit is refused in them.
    if (const QString* refusal = std::get_if<QString>(&bracketed)) {
        if (!refusal->startsWith(kTooDeep))
            fuzz::fail("an expression parses in parentheses", text);
        return;
    }
    if (outcome([&] { return std::get<Expression>(bracketed).evaluate(context); }) != plain)
        fuzz::fail("parentheses do not change the value", text);
}

void checkMemo(const QString& text) {
    std::optional<MemoText> memo;
    try {
        memo = MemoText::compile(text, kWhere);
    } catch (const platform::ParseError& error) {
        fuzz::checkError(error, "a rejected memo says why and where", true);
        if (!error.where().startsWith(kWhere))
            fuzz::fail("memo errors name the memo", error.where());
        return;
    }
    fuzz::ReportContext context;
    const report::ValueFormatter formatter;
    const Outcome printed = outcome([&] { return QVariant(memo->evaluate(context, formatter, {})); });
    if (!text.contains(u'[') &&
        (!memo->isConstant() || printed != Outcome(std::pair(int(QMetaType::QString), text))))
        fuzz::fail("a memo without brackets prints as it stands", text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    try {
        checkExpression(text);
        checkMemo(text);
    } catch (...) {
        fuzz::failUnexpected("expressions raise only ParseError and the context's errors");
    }
    return 0;
}
