/*
 * Checks what the bracketed expressions in a memo print. Most tests go through printMemo, which
 * builds a one-page report around the text, prepares it and returns the text of the first item
 * printed; one calls the date formatter directly. Values come from the data sources, from the
 * template's variables and from an event that may answer a variable by name. Expressions that
 * cannot be compiled or evaluated must throw an error, and the memo's name, Probe, is what the
 * tests look for in its place.
 */
#include "ReportFixtures.h"
#include "platform/report/script/ValueFormatter.h"
#include "platform/runtime/Errors.h"

#include <gtest/gtest.h>

using report::DisplayFormat;

namespace {

// Prints one memo on the page itself of a one-page report over the chain data, with the
// variables "Titulo" and "Vacia" declared and an event that answers "Titulo" and "Otra".
QString printMemo(const QString& text, const DisplayFormat& display = {},
                  report::FormatOptions formats = {}) {
    report::ReportTemplate tmpl;
    tmpl.dataSets = {QStringLiteral("Empresa"), QStringLiteral("NmTivar")};
    // Titulo has a template value as well, so printing "Cadenas" shows that the event's answer
    // wins over it. Vacia gets no answer and falls back to its own.
    tmpl.variables = {{QStringLiteral(" Globales"), {}, true},
                      {QStringLiteral("Titulo"), QStringLiteral("de plantilla")},
                      {QStringLiteral("Vacia"), QStringLiteral("sin respuesta")}};
    report::TemplateObject memo;
    memo.name = QStringLiteral("Probe");
    memo.width = 400;
    memo.height = 20;
    memo.text = text;
    memo.displayFormat = display;
    // The memo sits on the page and not in a band, so it prints without depending on how many rows
    // there are.
    tmpl.pages.resize(1);
    tmpl.pages[0].objects.push_back(memo);

    fixtures::ChainData data;
    data.addChain(7, QStringLiteral("Traslado norte"), 0);
    data.company.setAlias(QStringLiteral("razon"), QStringLiteral("nom_empr"));
    report::Report report;
    report.setTemplate(tmpl);
    data.registerWith(report);
    report.setFormatOptions(std::move(formats));
    // A fixed run time keeps [Date] and [Time] the same on every run: 09/03/2024 and 15:07:42.
    report.setRunDateTime(QDateTime(QDate(2024, 3, 9), QTime(15, 7, 42)));
    // Leaving the value untouched means the name was not answered. A declared variable then prints
    // its template value, while an undeclared one such as NadieResponde is an error.
    report.setVariableEvent([](const QString& name, QVariant& value) {
        if (name == QLatin1String("Titulo"))
            value = QStringLiteral("Cadenas");
        else if (name == QLatin1String("Otra"))
            value = 345.0;
    });
    const report::PreparedReport prepared = report.prepare();
    // The checked access throws when no page or text was produced, so an empty result fails the
    // test instead of reading out of range.
    return prepared.pages.at(0).texts.at(0).text;
}

struct TextCase {
    const char* text;
    const char* expected;
};

class MemoTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(MemoTextTest, PrintsExpectedText) {
    EXPECT_EQ(printMemo(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().expected))
        << GetParam().text;
}

// Integer division drops the fraction and mod takes the sign of the left operand, so -7 mod 2 is
// -1. The largest 64-bit integer must print digit for digit, which a double could not hold. Copy
// counts from 1, so Copy('abcdef', 2, 3) is bcd. Trim removes the spaces ChainData puts around the
// company name, and 57 is its default country.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoTextTest,
    ::testing::Values(
        TextCase{"Número de Registros:", "Número de Registros:"}, // no brackets: as it stands
        TextCase{"[Titulo]", "Cadenas"},                          // answered by the event
        TextCase{"[Vacia]", "sin respuesta"},                     // not answered: template value
        TextCase{"[Otra]", "345"}, // undeclared, answered; no needless decimals
        TextCase{"[Titulo] [NmTivar.\"COD_CADE\"]", "Cadenas 7"}, // several expressions in one memo
        TextCase{"[NmTivar.\"des_cade\"]", "Traslado norte"},     // field names ignore case
        TextCase{"[Empresa.\"NIT_EMPR\"]", "900.123.456-7"},
        TextCase{"[Trim(<Empresa.\"nom_empr\">)]", "Compañía Demo"},
        TextCase{"[Trim(<Empresa.\"RAZON\">)]", "Compañía Demo"}, // alias, any case
        TextCase{"[<Empresa.\"PAI_EMPR\">=57]", "True"},
        TextCase{"[1 + 2 * 3] [(1 + 2) * 3] [7 div 2] [7 mod 2] [1 / 4] [-2.5]", "7 9 3 1 0.25 -2.5"},
        TextCase{"[7 div -1] [7 mod -1] [-7 mod 2] [9223372036854775807]", "-7 0 -1 9223372036854775807"},
        TextCase{"['Pág. ' + 'uno'] [UpperCase('ab')] [Copy('abcdef', 2, 3)] [Length('')]",
                 "Pág. uno AB bcd 0"},
        TextCase{"[not (1 = 2)] [(1 < 2) and (2 <= 2)] ['b' > 'a'] [3 <> 3]", "True True True False"},
        TextCase{"[Page]/[Date]", "1/09/03/2024"}, TextCase{"[Time]", "15:07:42"}));

TEST(MemoFormat, DateTimeDisplayFormatAndShortDateSetting) {
    // After the hours, mm means minutes: 15:07 prints as 03:07 pm. In the date setting below, the
    // same letters mean the month.
    EXPECT_EQ(
        printMemo(QStringLiteral("[Time]"), {DisplayFormat::Kind::DateTime, QStringLiteral("hh:mm am/pm")}),
        QStringLiteral("03:07 pm"));
    report::FormatOptions formats;
    formats.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    EXPECT_EQ(printMemo(QStringLiteral("[Date]"), {}, formats), QStringLiteral("2024-03-09"));
}

TEST(MemoFormat, ClassicDateTimePatterns) {
    // Four minutes past midnight in January tells month from minutes: "mm/dd hh:mm" gives 01 first
    // and 04 last. On the 12-hour clock the hour 0 prints as 12, and quoted text is copied as it
    // stands.
    const QDateTime morning(QDate(2024, 1, 5), QTime(0, 4, 9, 7));
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"dd/MM/yyyy", "05/01/2024"},   {"d/m/yy", "5/1/24"},     {"hh:nn:ss.zzz", "00:04:09.007"},
        {"h:mm AM/PM", "12:04 AM"},     {"hh:mm a/p", "12:04 a"}, {"'Hora' hh", "Hora 00"},
        {"mm/dd hh:mm", "01/05 00:04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report::formatDateTime(QString::fromUtf8(c.pattern), morning),
                  QString::fromUtf8(c.expected))
            << c.pattern;
}

// The overflow cases sit right at the edge of 64 bits. -9223372036854775807 - 1 is the smallest
// value, and negating it or dividing it by -1 gives one more than the largest. 4611686018427387904
// is 2 to the 62nd, so doubling it gives that same value.
class MemoErrorTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MemoErrorTest, NamesTheMemo) {
    try {
        printMemo(QString::fromUtf8(GetParam()));
        FAIL() << "no error for " << GetParam();
    } catch (const platform::Error& error) {
        EXPECT_TRUE(error.where().contains(QLatin1String("Probe"))) << error.what();
    }
}

// Faults found while compiling or evaluating the memo: the place names the memo.
INSTANTIATE_TEST_SUITE_P(Cases, MemoErrorTest,
                         ::testing::Values("[Titulo", "[1 +]", "[]", "[Desconocida(1)]", "['a' * 2]",
                                           "[1 div 0]", "[Trim(1, 2)]", "['sin cerrar]",
                                           // integers that do not fit in 64 bits, read or computed
                                           "[99999999999999999999]", "[9223372036854775807 + 1]",
                                           "[(-9223372036854775807 - 1) div -1]",
                                           "[-(-9223372036854775807 - 1)]", "[4611686018427387904 * 2]"));

// Nesting deep enough to exhaust the stack is refused; nesting that templates use is not.
TEST(MemoErrors, DeepNestingIsRefusedNotACrash) {
    // A depth of 2 gives [((1))]. The stated return type forces a real QString even where Qt's
    // string builder is enabled, whose result could refer to temporaries already gone.
    const auto nested = [](int depth) -> QString {
        return u'[' + QString(depth, u'(') + u'1' + QString(depth, u')') + u']';
    };
    EXPECT_EQ(printMemo(nested(100)), QStringLiteral("1"));
    try {
        printMemo(nested(5000));
        FAIL() << "no error for deep nesting";
    } catch (const platform::ParseError& error) {
        EXPECT_TRUE(error.where().contains(QLatin1String("Probe"))) << error.what();
    }
}

// Three separate lookups fail here: a variable with no declaration and no answer, a field missing
// from a known data set, and a data set that is not known.
TEST(MemoErrors, UnknownNamesAreReported) {
    EXPECT_THROW(printMemo(QStringLiteral("[NadieResponde]")), platform::Error);
    EXPECT_THROW(printMemo(QStringLiteral("[NmTivar.\"NO_EXISTE\"]")), platform::Error);
    EXPECT_THROW(printMemo(QStringLiteral("[Otro.\"COD_CADE\"]")), platform::Error);
}

} // namespace
