// The one-value lookup's query text: it is the select list, the table and each condition as given, in
// order, with whole date literals turned into ":ParamN" placeholders whose dates are listed; anything
// it refuses raises DatabaseError.
//
// Input lines: the select list, the table, then column and value lines in turn; a column line that
// begins with '*' names a column whose literals stay text.

#include "FuzzSupport.h"
#include "data/LookupQueryText.h"
#include "platform/runtime/FormatSettings.h"
#include "suite/sql/SqlTokens.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr int kCompany = 7;

struct Input {
    QString campos;
    QString tabla;
    QStringList columnas;
    QStringList valores;
    QStringList textColumns;
};

Input decode(const QString& text) {
    const QStringList lines = text.split(u'\n');
    Input input;
    input.campos = lines.value(0);
    input.tabla = lines.value(1);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QString line = lines[i];
        if (i % 2 == 1) {
            input.valores << line;
            continue;
        }
        if (line.startsWith(u'*')) {
            line.remove(0, 1);
            input.textColumns << line;
        }
        input.columnas << line;
    }
    return input;
}

QString trimBlanks(const QString& s) {
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && s[start].unicode() <= 32)
        ++start;
    while (end > start && s[end - 1].unicode() <= 32)
        --end;
    return s.mid(start, end - start);
}

bool refusable(const Input& input) {
    if (input.valores.size() < input.columnas.size())
        return true;
    for (qsizetype i = 0; i < input.columnas.size(); ++i)
        if (trimBlanks(input.valores[i]).isEmpty())
            return true;
    return input.valores.join(QString()).count(u'\'') > 2 * LookupQueryText::kMaxDates;
}

// The text with each placeholder put back as the quoted date it stands for.
QString restored(const LookupQueryText& built) {
    QString text = built.text;
    for (qsizetype n = built.dates.size(); n >= 1; --n)
        text.replace(QStringLiteral(":Param%1").arg(n), u'\'' + built.dates[n - 1] + u'\'');
    return text;
}

// Whether the text names the company column outside its quoted literals, comments and placeholders: a
// "COD_EMPR" inside a literal (or after a quote left open) is a value, in a comment nothing.
bool namesCompanyOutsideLiterals(const QString& text) {
    QString named;
    for (const SqlToken& t : sqlTokens(text))
        if (t.kind != SqlToken::Kind::Literal && t.kind != SqlToken::Kind::Parameter && !t.isSpace())
            named += t.text + u' ';
    return named.contains(QLatin1String("COD_EMPR"));
}

// Whether the expression leaves a quoted literal open (its unmatched quote is dropped by design).
bool leavesLiteralOpen(const QString& expression) {
    const SqlTokens tokens = sqlTokens(expression);
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const SqlToken& t) { return t.kind == SqlToken::Kind::Literal && t.isUnclosed(); });
}

// What the text must read once the placeholders are put back, when every quote of an expression
// value is matched.
std::optional<QString> expected(const Input& input) {
    QString text = QStringLiteral("SELECT ") + input.campos + QStringLiteral(" FROM ") + input.tabla +
                   QStringLiteral(" WHERE ");
    for (qsizetype i = 0; i < input.columnas.size(); ++i) {
        const QString& value = input.valores[i];
        const QChar first = trimBlanks(value).front();
        const bool compared = first == u'\'' || (first >= u'0' && first <= u'9'); // ASCII digits only
        if (!compared && leavesLiteralOpen(value))
            return std::nullopt;
        text += input.columnas[i] + (compared ? QStringLiteral(" = ") : QStringLiteral(" ")) + value +
                QStringLiteral(" AND ");
    }
    if (!input.columnas.isEmpty() && namesCompanyOutsideLiterals(text))
        text.chop(5);
    else
        text += QStringLiteral(" COD_EMPR = %1").arg(kCompany);
    return text;
}

void check(const Input& input) {
    LookupQueryText built;
    try {
        built = LookupQueryText::build(input.campos, input.tabla, input.columnas, input.valores, kCompany,
                                       input.textColumns);
    } catch (const platform::DatabaseError& error) {
        fuzz::checkError(error, "a refused lookup says why", false);
        if (!refusable(input))
            fuzz::fail("only missing or blank values and too many dates are refused", error.message());
        return;
    }
    if (built.dates.size() > LookupQueryText::kMaxDates)
        fuzz::fail("no more dates than the limit");
    for (const QString& date : built.dates) {
        QDate parsed;
        if (!platform::tryStrToDate(date, parsed))
            fuzz::fail("only dates become parameters", date);
    }
    if (!built.text.contains(QLatin1String("COD_EMPR")))
        fuzz::fail("the lookup is restricted to a company", built.text);
    const QString all =
        input.campos + input.tabla + input.columnas.join(QString()) + input.valores.join(QString());
    if (all.contains(QLatin1String(":Param"), Qt::CaseInsensitive))
        return; // the placeholders could not be told from typed text
    for (qsizetype n = 1; n <= built.dates.size(); ++n)
        if (!built.text.contains(QStringLiteral(":Param%1").arg(n)))
            fuzz::fail("each date has its placeholder", built.text);
    const std::optional<QString> want = expected(input);
    if (want && restored(built) != *want)
        fuzz::fail("the text holds each value as given",
                   QStringLiteral("got  %1\n*** want %2").arg(restored(built), *want));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        check(decode(fuzz::text(data, size)));
    } catch (...) {
        fuzz::failUnexpected("the lookup raises only DatabaseError");
    }
    return 0;
}
