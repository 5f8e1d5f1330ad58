#include "suite/sql/SqlTextChecks.h"

#include <QRegularExpression>
#include <algorithm>

bool isSqlIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

bool holdsWhereWord(const QString& text) {
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return where.match(text).hasMatch();
}

bool anyLineHoldsWhere(const QStringList& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString& line) { return line.toUpper().contains(QLatin1String("WHERE")); });
}
