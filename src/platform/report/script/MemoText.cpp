/*
 * Splits a memo's text into literal runs and parsed bracketed expressions, then joins them into
 * the printed string. compile() does the parsing once and keeps the segments in text order;
 * evaluate() computes and formats the expressions for the current context.
 */
#include "platform/report/script/MemoText.h"

#include "platform/runtime/Errors.h"

namespace report {

namespace {

// Index of the ']' closing the '[' at `open`, skipping nested brackets and quoted parts; -1 when none.
qsizetype closingBracket(const QString& text, qsizetype open) {
    // Depth starts at 0 and the bracket at `open` raises it to 1, so the match is where it returns
    // to 0. A `]` inside quotes is passed over.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

MemoText MemoText::compile(const QString& text, const QString& where) {
    MemoText result;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), position);
        if (open < 0) {
            result.segments_.push_back({text.mid(position), std::nullopt});
            break;
        }
        const qsizetype close = closingBracket(text, open);
        if (close < 0)
            throw platform::ParseError(QStringLiteral("corchete sin cerrar en \"%1\"").arg(text), where);
        // Skips empty literals between adjacent parts. "Total: [X] u" gives "Total: ", the
        // expression X, and " u" from position 10.
        if (open > position)
            result.segments_.push_back({text.mid(position, open - position), std::nullopt});
        result.segments_.push_back({{}, Expression::parse(text.mid(open + 1, close - open - 1), where)});
        result.constant_ = false;
        position = close + 1;
    }
    return result;
}

QString MemoText::evaluate(EvalContext& context, const ValueFormatter& formatter,
                           const DisplayFormat& display) const {
    // A lone literal is returned directly, without building a new string. Empty text has no
    // segments and yields an empty string below.
    if (segments_.size() == 1 && !segments_[0].expression)
        return segments_[0].literal;
    QString out;
    for (const Segment& segment : segments_)
        out += segment.expression ? formatter.format(segment.expression->evaluate(context), display)
                                  : segment.literal;
    return out;
}

} // namespace report
