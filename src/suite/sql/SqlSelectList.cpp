/*
 * Maps each readable output column of a query to the expression behind it. sqlSelectItems cuts the
 * select list into items, and each is tried first as a plain column, then as an expression with an
 * alias; what fits neither is left out.
 */
#include "suite/sql/SqlSelectList.h"

#include "suite/sql/SqlTokens.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// "x + y" is an expression, not "x +" named y: an expression ends in a word, a literal, a quoted name or
// a closing parenthesis.
bool endsOperand(const QString& expression) {
    const SqlTokens tokens = sqlTokens(expression);
    if (tokens.isEmpty())
        return false;
    const SqlToken::Kind last = tokens.back().kind;
    return last == SqlToken::Kind::Word || last == SqlToken::Kind::Literal ||
           last == SqlToken::Kind::QuotedName || last == SqlToken::Kind::Close;
}

} // namespace

QHash<QString, QString> SqlSelectList::columnSources(const QString& query) {
    // For "A.COD_EMPL" the key is COD_EMPL and the value the whole item, qualifier included.
    static const QRegularExpression column(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\s*\\.\\s*)?([A-Za-z_][A-Za-z0-9_]*)$"));
    // The lazy first group leaves an AS out of the expression: "SUM(X) AS TOTAL" maps TOTAL to
    // "SUM(X)".
    static const QRegularExpression aliased(
        QStringLiteral("^(.*?\\S)\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, QString> sources;
    for (const QString& item : sqlSelectItems(sqlTokens(query))) {
        if (const auto plain = column.match(item); plain.hasMatch()) {
            // When two items share an output name, the later one replaces the earlier.
            sources.insert(plain.captured(1).toUpper(), item);
        } else if (const auto named = aliased.match(item);
                   named.hasMatch() && endsOperand(named.captured(1))) {
            sources.insert(named.captured(2).toUpper(), named.captured(1).trimmed());
        }
    }
    return sources;
}
