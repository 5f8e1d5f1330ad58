#include "data/LookupQueryText.h"

#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/RuntimeText.h"
#include "suite/sql/SqlTokens.h"

#include <algorithm>

namespace {

const QLatin1Char kQuote('\'');
const QLatin1String kAnd(" AND ");
const QLatin1String kCompanyColumn("COD_EMPR");

bool EsFecha(const QString& text) {
    QDate date;
    return platform::tryStrToDate(text, date);
}

class Builder {
public:
    explicit Builder(bool keepLiterals, QStringList& dates)
        : keepLiterals_(keepLiterals)
        , dates_(dates) {}

    // Only a whole literal stands for a date: in "'1/2/24x" the x would be lost with the quotes.
    QString parameterizeLiteral(const QString& literal) const {
        if (keepLiterals_ || literal.size() < 2 || !literal.endsWith(kQuote))
            return literal;
        const QString inner = literal.mid(1, literal.size() - 2);
        if (!EsFecha(inner))
            return literal;
        if (dates_.size() == LookupQueryText::kMaxDates)
            throw platform::DatabaseError(
                QStringLiteral("La consulta tiene más de %1 fechas").arg(LookupQueryText::kMaxDates));
        dates_.append(inner);
        return QStringLiteral(":Param") + QString::number(dates_.size());
    }

    // Each quoted literal of the expression goes through parameterizeLiteral; a doubled quote stays
    // inside its literal. A literal left open loses its unmatched quote, the last one, and the text after
    // it stays as written.
    QString parameterizeExpression(const QString& expression) const {
        const SqlTokens tokens = sqlTokens(expression);
        QString result;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const SqlToken& token = tokens.at(i);
            if (token.kind != SqlToken::Kind::Literal) {
                result += token.text;
            } else if (token.isUnclosed()) {
                const qsizetype unmatched = token.text.lastIndexOf(kQuote);
                result += token.text.left(unmatched);
                result += token.text.mid(unmatched + 1);
            } else {
                // A placeholder directly followed by a letter or digit would read as a longer name
                // (":Param1" then "1" is ":Param11"): such a literal stays as written.
                const QChar after = i + 1 < tokens.size() ? tokens.at(i + 1).text.front() : QChar();
                const bool glued = after.isLetterOrNumber() || after == QLatin1Char('_');
                result += glued ? token.text.toString() : parameterizeLiteral(token.text.toString());
            }
        }
        return result;
    }

private:
    bool keepLiterals_;
    QStringList& dates_;
};

QString condition(const QString& value, const Builder& builder) {
    const QString trimmed = platform::trimControls(value);
    if (trimmed.isEmpty())
        throw platform::DatabaseError(QStringLiteral("Valor vacío en una condición de la consulta"));
    const QChar first = trimmed.front();
    if (first == kQuote)
        return QStringLiteral(" = ") + builder.parameterizeLiteral(value);
    if (first >= QLatin1Char('0') && first <= QLatin1Char('9'))
        return QStringLiteral(" = ") + value;
    return QLatin1Char(' ') + builder.parameterizeExpression(value);
}

} // namespace

// A quoted literal is a value, never a column: "X COD_EMPR" typed as a contract number must not take
// the company condition away; nor does a comment name a column.
bool LookupQueryText::namesCompanyColumn(const QString& text) {
    const SqlTokens tokens = sqlTokens(text);
    return std::any_of(tokens.begin(), tokens.end(), [](const SqlToken& t) {
        return (t.kind == SqlToken::Kind::Word || t.kind == SqlToken::Kind::QuotedName) &&
               t.text.contains(kCompanyColumn, Qt::CaseSensitive);
    });
}

LookupQueryText LookupQueryText::build(const QString& campos, const QString& tabla,
                                       const QStringList& columnas, const QStringList& valores, int company,
                                       const QStringList& textColumns) {
    if (valores.size() < columnas.size())
        throw platform::DatabaseError(QStringLiteral("Faltan valores para las condiciones de la consulta"));
    LookupQueryText result;
    QString& text = result.text;
    text = QStringLiteral("SELECT ") + campos + QStringLiteral(" FROM ") + tabla + QStringLiteral(" WHERE ");
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        const Builder builder(textColumns.contains(columnas[i]), result.dates);
        text += columnas[i] + condition(valores[i], builder) + kAnd;
    }
    // Without a condition there is no " AND " to cut: the company condition is always added then.
    if (!columnas.isEmpty() && namesCompanyColumn(text))
        text.chop(kAnd.size());
    else
        text += QStringLiteral(" COD_EMPR = ") + QString::number(company);
    return result;
}
