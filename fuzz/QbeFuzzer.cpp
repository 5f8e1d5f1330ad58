// The query-by-example criteria: whatever a person types, the query text depends only on the fields and
// operators chosen, never on the values; every value reaches the query as a bound ":QBEn" parameter
// holding what was typed; a column name that is not an identifier is refused.
//
// Input: a flags byte (upper-case comparison, base query), then one criterion a line: a type byte, an
// operator byte, a field byte, and the typed value (the field's name itself when the field byte is 0xFF).

#include "FuzzSupport.h"
#include "platform/runtime/FormatSettings.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/providers/SClientDataSet.h"

#include <QRegularExpression>
#include <optional>

namespace {

using platform::FieldType;

const char kJoinQuery[] = "SELECT E.COD_EMPL, E.NOMBRE AS NOMBRE, T.FECHA FROM NM_EMPLEADOS E "
                          "JOIN NM_TIVAR T ON T.COD_EMPL = E.COD_EMPL WHERE E.COD_EMPR = :EMPRESA";
const char* const kBaseQueries[] = {
    "SELECT COD_EMPL, NOMBRE, FECHA, SUELDO FROM NM_EMPLEADOS",
    kJoinQuery,
    "SELECT * FROM NM_TIVAR",
    "SELECT COD_CADE, UPPER(DES_CADE) AS DES_CADE, 'x:y' AS MARCA FROM NM_CADENAS",
};
const char* const kFields[] = {"COD_EMPL", "NOMBRE", "FECHA", "SUELDO", "COD_CADE", "DES_CADE", "MARCA"};
const FieldType kTypes[] = {FieldType::SmallInt, FieldType::Integer,   FieldType::Float,
                            FieldType::String,   FieldType::FixedChar, FieldType::DateTime};
const QString kDateMask = QStringLiteral("dd/MM/yyyy");

struct Input {
    QString baseQuery;
    bool upperCase = false;
    QbeCriteria criteria;
};

Input decode(const QByteArray& bytes) {
    Input input;
    const uchar flags = bytes.isEmpty() ? 0 : uchar(bytes[0]);
    input.upperCase = flags & 1;
    input.baseQuery = QString::fromLatin1(kBaseQueries[(flags >> 1) % std::size(kBaseQueries)]);
    for (const QByteArray& line : bytes.mid(1).split('\n')) {
        if (line.size() < 3)
            continue;
        QbeCriterion c;
        c.type = kTypes[uchar(line[0]) % std::size(kTypes)];
        c.op = QbeOperator(uchar(line[1]) % 8);
        c.valor = QString::fromUtf8(line.mid(3));
        c.fieldName = uchar(line[2]) == 0xFF
                          ? c.valor
                          : QString::fromLatin1(kFields[uchar(line[2]) % std::size(kFields)]);
        input.criteria << c;
    }
    return input;
}

bool isText(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar;
}

bool isLike(QbeOperator op) {
    return op == QbeOperator::Contiene || op == QbeOperator::EmpiezaPor;
}

// The same criteria with a value of the right type that is typed nowhere else.
QbeCriteria neutral(QbeCriteria criteria) {
    for (QbeCriterion& c : criteria)
        c.valor = isLike(c.op) || isText(c.type)  ? QStringLiteral("neutral")
                  : c.type == FieldType::DateTime ? QStringLiteral("01/01/2000")
                                                  : QStringLiteral("1");
    return criteria;
}

struct Query {
    QString text;
    platform::ParamList params;
};

// The query the button hands to its data set. The set has no connection, so opening it fails after
// the text and the parameters are in place.
std::optional<Query> query(const Input& input, const QbeCriteria& criteria) {
    SClientDataSet ds;
    ds.setProviderName(QStringLiteral("DtsPConsulta"));
    ds.setCommandText(input.baseQuery);
    TWSDBQbe qbe;
    qbe.SQLUpperCase = input.upperCase;
    qbe.MascaraFecha = kDateMask;
    qbe.SetDataset(&ds);
    try {
        qbe.setCriteria(criteria);
    } catch (const platform::ConversionError& error) {
        fuzz::checkError(error, "a value of the wrong type is refused with a reason", false);
        return std::nullopt;
    } catch (const platform::DatabaseError& error) {
        fuzz::checkError(error, "a bad column name is refused with a reason", false);
        return std::nullopt;
    }
    try {
        qbe.Kquery(QString());
        fuzz::fail("a set without a connection does not open");
    } catch (const platform::DatabaseError&) {
    }
    return Query{ds.commandText(), ds.params().list()};
}

// What a LIKE pattern matches, with the "!" escapes undone and the wildcards around it dropped.
QString unescapedLike(QString pattern, QbeOperator op) {
    if (op == QbeOperator::Contiene)
        pattern.remove(0, 1);
    pattern.chop(1);
    static const QRegularExpression escape(QStringLiteral("!(.)"));
    return pattern.replace(escape, QStringLiteral("\\1"));
}

// Whole-word occurrences: ":QBE1" does not count inside ":QBE12".
int occurrences(const QString& text, const QString& word) {
    int count = 0;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype after = at + word.size();
        if (after == text.size() || !(text[after].isLetterOrNumber() || text[after] == u'_'))
            ++count;
    }
    return count;
}

void checkParam(const QbeCriterion& c, const platform::Param& p) {
    const QString typed = c.valor.trimmed();
    if (isLike(c.op)) {
        if (unescapedLike(p.value.toString(), c.op) != (isText(c.type) ? c.valor : typed))
            fuzz::fail("a LIKE parameter holds the typed text", p.value.toString());
    } else if (isText(c.type)) {
        if (p.value.toString() != c.valor)
            fuzz::fail("a text parameter holds the typed text as typed", p.value.toString());
    } else if (c.type == FieldType::SmallInt || c.type == FieldType::Integer) {
        if (p.value.toInt() != platform::strToInt(typed))
            fuzz::fail("an integer parameter holds the typed number", typed);
    }
}

void check(const Input& input) {
    const std::optional<Query> typed = query(input, input.criteria);
    if (!typed)
        return;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QbeCriterion& c : input.criteria)
        if (!identifier.match(c.fieldName).hasMatch())
            fuzz::fail("only identifiers name columns", c.fieldName);
    const std::optional<Query> other = query(input, neutral(input.criteria));
    if (!other)
        fuzz::fail("neutral values of the right type are accepted");
    if (typed->text != other->text)
        fuzz::fail("the query text does not depend on the typed values",
                   QStringLiteral("%1\n*** %2").arg(typed->text, other->text));
    if (!typed->text.startsWith(input.baseQuery))
        fuzz::fail("criteria follow the base query", typed->text);
    for (qsizetype i = 0; i < input.criteria.size(); ++i) {
        const QString name = QStringLiteral("QBE%1").arg(i + 1);
        const auto found = std::find_if(typed->params.begin(), typed->params.end(),
                                        [&](const platform::Param& p) { return p.name == name; });
        if (found == typed->params.end())
            fuzz::fail("each criterion has its parameter", name);
        if (occurrences(typed->text, QLatin1Char(':') + name) != 1)
            fuzz::fail("each parameter is marked once in the text", typed->text);
        checkParam(input.criteria[i], *found);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        check(decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
    } catch (...) {
        fuzz::failUnexpected("criteria raise only ConversionError and DatabaseError");
    }
    return 0;
}
