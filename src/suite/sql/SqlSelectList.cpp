#include "suite/sql/SqlSelectList.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The text with quoted literals and parenthesised parts blanked out, of the same length, so that
// words and commas found in it are at the top level.
QString topLevel(const QString& query) {
    QString masked = query;
    int depth = 0;
    QChar quote;
    for (QChar& c : masked) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            c = u' ';
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            c = u' ';
        } else if (c == u'(') {
            ++depth;
            c = u' ';
        } else if (c == u')') {
            --depth;
            c = u' ';
        } else if (depth > 0) {
            c = u' ';
        }
    }
    return masked;
}

QStringList selectItems(const QString& query) {
    static const QRegularExpression select(QStringLiteral("\\bSELECT\\s+(?:(?:DISTINCT|ALL)\\s+)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString masked = topLevel(query);
    const auto start = select.match(masked);
    if (!start.hasMatch())
        return {};
    const auto end = from.match(masked, start.capturedEnd());
    if (!end.hasMatch())
        return {};
    QStringList items;
    int begin = int(start.capturedEnd());
    for (int i = begin; i <= end.capturedStart(); ++i) {
        if (i == end.capturedStart() || masked.at(i) == u',') {
            items.append(query.mid(begin, i - begin).trimmed());
            begin = i + 1;
        }
    }
    return items;
}

// "x + y" is an expression, not "x +" named y.
bool endsOperand(const QString& expression) {
    const QChar last = expression.back();
    return last.isLetterOrNumber() || last == u'_' || last == u')' || last == u'\'' || last == u'"';
}

} // namespace

QHash<QString, QString> SqlSelectList::columnSources(const QString& query) {
    static const QRegularExpression column(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\s*\\.\\s*)?([A-Za-z_][A-Za-z0-9_]*)$"));
    static const QRegularExpression aliased(
        QStringLiteral("^(.*?\\S)\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, QString> sources;
    for (const QString& item : selectItems(query)) {
        if (const auto plain = column.match(item); plain.hasMatch()) {
            sources.insert(plain.captured(1).toUpper(), item);
        } else if (const auto named = aliased.match(item);
                   named.hasMatch() && endsOperand(named.captured(1))) {
            sources.insert(named.captured(2).toUpper(), named.captured(1).trimmed());
        }
    }
    return sources;
}
