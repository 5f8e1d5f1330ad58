/*
 * Answers yes-or-no questions about a name or a text, the WHERE checks by way of sqlTokens.
 */
#include "suite/sql/SqlTextChecks.h"

#include "suite/sql/SqlTokens.h"

#include <QRegularExpression>

bool isSqlIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

bool holdsWhereWord(const QString& text) {
    return sqlHoldsWord(sqlTokens(text), u"WHERE");
}

bool anyLineHoldsWhere(const QStringList& lines) {
    // The line break keeps "WHE" and "RE" on neighbouring lines from joining into one word.
    const QString text = lines.join(QLatin1Char('\n'));
    return sqlAnyLineHoldsWhere(sqlTokens(text));
}
