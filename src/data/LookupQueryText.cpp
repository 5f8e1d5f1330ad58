#include "data/LookupQueryText.h"

#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/RuntimeText.h"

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

    // Each quoted literal of the expression goes through parameterizeLiteral; an unmatched quote is
    // dropped. A doubled quote reads as two adjacent literals, which comes out as it went in.
    QString parameterizeExpression(const QString& expression) const {
        QString result;
        QString rest = expression;
        while (rest.contains(kQuote)) {
            const qsizetype open = rest.indexOf(kQuote);
            result += rest.left(open);
            rest.remove(0, open + 1);
            const qsizetype close = rest.indexOf(kQuote);
            if (close < 0)
                break;
            const QString literal = kQuote + rest.left(close + 1);
            rest.remove(0, close + 1);
            // A placeholder directly followed by a letter or digit would read as a longer name
            // (":Param1" then "1" is ":Param11"): such a literal stays as written.
            const bool glued =
                !rest.isEmpty() && (rest.front().isLetterOrNumber() || rest.front() == QLatin1Char('_'));
            result += glued ? literal : parameterizeLiteral(literal);
        }
        return result + rest;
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
// the company condition away. A doubled quote closes and reopens, which leaves it inside.
bool LookupQueryText::namesCompanyColumn(const QString& text) {
    bool inLiteral = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != kQuote)
            continue;
        if (!inLiteral && QStringView(text).mid(from, i - from).contains(kCompanyColumn, Qt::CaseSensitive))
            return true;
        inLiteral = !inLiteral;
        from = i + 1;
    }
    return false;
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
