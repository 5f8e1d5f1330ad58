#pragma once
// Report engine, expressions and script: Expression.

#include "platform/report/script/EvalContext.h"
#include "platform/report/script/ScriptLexer.h"

#include <memory>

namespace report {

/// A parsed expression of a memo text or of the script: literals, field references DS."F" and
/// <DS."F">, variables, Obj.Prop, function calls, arithmetic, comparisons and and/or/not with
/// Pascal's precedence. Parse faults and run-time faults (a type mismatch) raise
/// platform::ParseError naming the place and line; unknown names raise what the context raises.
class Expression {
public:
    struct Node;

    /// Parses one expression from `tokens`, leaving the stream after it.
    static Expression parse(TokenStream& tokens);
    /// Parses `text` as one whole expression.
    static Expression parse(const QString& text, const QString& where);

    QVariant evaluate(EvalContext& context) const;

private:
    Expression(std::shared_ptr<const Node> root, std::shared_ptr<const QString> where);

    std::shared_ptr<const Node> root_;
    std::shared_ptr<const QString> where_;
};

} // namespace report
