/*
 * Turns the tests that a data set's client filter requires into SQL conditions with parameters,
 * and wraps a command so that the server applies them. serverFilterOf() takes the tests one by one
 * and drops those the server might decide differently; its condition can then go to
 * narrowedCommand(), which puts the command in a sub-query. columnsHeldEqual() works from the
 * other end, reading in a command's own text which result columns its WHERE fixes. The functions
 * share no state, and the client filter must still run on the rows that come back, since a dropped
 * test lets more of them through.
 */
#include "suite/providers/ServerFilter.h"
#include "suite/sql/SqlTokens.h"

#include "platform/data/DataSet.h"
#include "platform/data/FilterExpression.h"
#include "suite/sql/SqlTextChecks.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using Test = platform::FilterExpression::RequiredTest;

bool isNumeric(platform::FieldType type) {
    return type == platform::FieldType::SmallInt || type == platform::FieldType::Integer ||
           type == platform::FieldType::Float;
}

// The texts carry their own blanks, so a caller puts the column before and, for a comparison, the
// parameter after. The null tests take no operand.
QString comparison(Test::Kind kind) {
    switch (kind) {
    case Test::Kind::Eq:
        return QStringLiteral(" = ");
    case Test::Kind::Ne:
        return QStringLiteral(" <> ");
    case Test::Kind::Lt:
        return QStringLiteral(" < ");
    case Test::Kind::Gt:
        return QStringLiteral(" > ");
    case Test::Kind::Le:
        return QStringLiteral(" <= ");
    case Test::Kind::Ge:
        return QStringLiteral(" >= ");
    case Test::Kind::IsNull:
        return QStringLiteral(" IS NULL");
    case Test::Kind::IsNotNull:
        break;
    }
    return QStringLiteral(" IS NOT NULL");
}

bool isNullTest(Test::Kind kind) {
    return kind == Test::Kind::IsNull || kind == Test::Kind::IsNotNull;
}

// The bound is 2^31, which keeps the int cast in numberParam() in range: 2147483647 passes,
// 2147483648 does not. NaN fails the first comparison and infinity the second.
bool isWhole(double value) {
    return std::floor(value) == value && std::abs(value) < 2147483648.0;
}

platform::Param numberParam(const QString& name, double value) {
    if (isWhole(value))
        return {name, platform::FieldType::Integer, int(value)};
    return {name, platform::FieldType::Float, value};
}

// The name an item of a select list gives its column ("*" for all of a table's), and whether the item is
// that column itself rather than an expression named after it.
std::pair<QString, bool> itemName(const QString& item) {
    const SqlTokens all = sqlTokens(item);
    SqlTokens tokens;
    std::copy_if(all.begin(), all.end(), std::back_inserter(tokens),
                 [](const SqlToken& t) { return !t.isSpace(); });
    if (tokens.isEmpty())
        return {};
    const SqlToken& last = tokens.back();
    // A name alone (COD) or behind its table (T.COD, three tokens) is plain; SUM(X) TOTAL also
    // ends in a name but has five tokens, so it counts as an expression.
    const bool plain = tokens.size() == 1 || (tokens.size() == 3 && tokens.at(1).text == u".");
    if (last.kind == SqlToken::Kind::QuotedName)
        return {last.text.mid(1, last.text.size() - 2).toString(), false};
    return {last.text.toString(), plain && (last.kind == SqlToken::Kind::Word || last.text == u"*")};
}

bool givesAsItIs(const QStringList& items, const QString& column) {
    bool given = false;
    for (const QString& item : items) {
        const auto [name, plain] = itemName(item);
        if (plain && name == u"*")
            given = true;
        else if (name.compare(column, Qt::CaseInsensitive) == 0) {
            // One expression under the column's name settles it, whatever the other items give: in
            // SELECT *, 0 AS COD the star may give COD, yet a condition on COD could meet the 0.
            if (!plain)
                return false;
            given = true;
        }
    }
    return given;
}

} // namespace

const platform::Field* serverColumn(const platform::DataSet& dataSet, const QString& name) {
    const platform::Field* field = dataSet.findField(name);
    // serverFilterOf() puts the field's name into the SQL text without quotes, hence the
    // identifier check.
    if (!field || field->fieldKind() != platform::FieldKind::Data || !isSqlIdentifier(field->fieldName()))
        return nullptr;
    return field;
}

QStringList columnsHeldEqual(const QString& commandText) {
    const SqlTokens tokens = sqlTokens(commandText);
    if (!sqlIsSingleQuery(tokens))
        return {};
    const QStringList items = sqlSelectItems(tokens);
    QStringList held;
    for (const QString& name : sqlNamesHeldEqual(tokens))
        if (givesAsItIs(items, name))
            held.append(name);
    return held;
}

bool isSingleSelect(const QString& text) {
    return sqlIsSingleQuery(sqlTokens(text));
}

bool ServerFilter::operator==(const ServerFilter& other) const {
    // Parameter names need no comparison because the condition's text contains them; in filters
    // built by serverFilterOf(), heldEqual follows from that text too.
    if (condition != other.condition || params.size() != other.params.size())
        return false;
    for (qsizetype i = 0; i < params.size(); ++i)
        if (params.at(i).value != other.params.at(i).value)
            return false;
    return true;
}

ServerFilter serverFilterOf(const platform::DataSet& dataSet, const QString& commandText) {
    ServerFilter result;
    const platform::FilterExpression* filter = dataSet.activeFilter();
    if (!filter || !isSingleSelect(commandText))
        return result;
    QStringList parts;
    for (const Test& test : filter->requiredTests()) {
        const platform::Field* field = serverColumn(dataSet, test.field);
        if (!field)
            continue;
        if (isNullTest(test.kind)) {
            parts.append(field->fieldName() + comparison(test.kind));
            continue;
        }
        // Texts and dates compare by the client's rules, which a server's collation may not share;
        // an integer column takes a whole number only, as the server reads the parameter by the column.
        if (!isNumeric(field->dataType()) || test.literal.typeId() != QMetaType::Double)
            continue;
        const double number = test.literal.toDouble();
        if (field->dataType() != platform::FieldType::Float && !isWhole(number))
            continue;
        // The number comes from the parameters so far, so null tests use none up: COD = 5, FEC
        // null and VAL > 2.5 give "COD = :WxFiltro1 AND FEC IS NULL AND VAL > :WxFiltro2".
        const QString name = QStringLiteral("WxFiltro%1").arg(result.params.size() + 1);
        if (test.kind == Test::Kind::Eq)
            result.heldEqual.append(field->fieldName());
        result.params.append(numberParam(name, number));
        parts.append(field->fieldName() + comparison(test.kind) + QLatin1Char(':') + name);
    }
    result.condition = parts.join(QStringLiteral(" AND "));
    return result;
}

QString narrowedCommand(const QString& commandText, const QStringList& conditions, const QStringList& orderBy,
                        int limit) {
    if (conditions.isEmpty() && orderBy.isEmpty() && limit <= 0)
        return commandText;
    // The line breaks keep a "--" comment at the end of the command from swallowing the closing
    // bracket.
    QString text = QStringLiteral("SELECT * FROM (\n") + commandText + QStringLiteral("\n) wx_filtro");
    // Conditions are joined bare, so one that holds an OR must bring its own brackets.
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!orderBy.isEmpty())
        text += QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", "));
    if (limit > 0)
        text += QStringLiteral(" LIMIT %1").arg(limit);
    return text;
}
