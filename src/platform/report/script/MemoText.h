#pragma once
// Report engine, expressions and script: MemoText.

#include "platform/report/script/Expression.h"
#include "platform/report/script/ValueFormatter.h"

#include <optional>
#include <vector>

namespace report {

/// A memo's text split once into literal runs and [expression] parts, so that printing it row
/// after row evaluates without parsing. Text without brackets prints as it stands.
class MemoText {
public:
    /// Raises platform::ParseError naming `where` for an unclosed bracket or a bad expression.
    static MemoText compile(const QString& text, const QString& where);

    QString evaluate(EvalContext& context, const ValueFormatter& formatter,
                     const DisplayFormat& display) const;
    bool isConstant() const noexcept { return constant_; }

private:
    struct Segment {
        QString literal;
        std::optional<Expression> expression;
    };
    std::vector<Segment> segments_;
    bool constant_ = true;
};

} // namespace report
