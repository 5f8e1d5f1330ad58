/*
 * Checks the SQL text and the date list that LookupQueryText::build makes from a select list, a
 * table, paired columns and values, and a company number. A table of cases runs through one
 * parameterised test, whose fixture pins the date format, because that format decides which quoted
 * literals become :ParamN placeholders. Plain tests then cover the input that build refuses and
 * the effect of another date format. The format settings are shared by the whole process, so the
 * code that changes them also puts them back.
 */
#include "data/LookupQueryText.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

// One call of build and its expected outcome. The rows fill the members in declaration order, so a
// new member belongs at the end, with a default, or the existing rows shift.
struct TextCase {
    const char* name;
    QString campos;
    QString tabla;
    // Paired with valores by index: each pair forms one condition, and the conditions are joined
    // with AND. An empty list leaves only the company condition. COD_EMPR named here, or in campos
    // when there is at least one condition, drops the company condition; lower-case cod_empr does
    // not.
    QStringList columnas;
    // The form of the value decides the operator. A value that opens with a digit or a quote gets
    // an equals sign, so 7 under COD_CADE gives COD_CADE = 7, and a blank before the digit does
    // not change that. Other text follows the column as an expression: IS NULL gives FEC_TERM IS
    // NULL, and -1 gives COD_CONS -1 with no equals sign.
    QStringList valores;
    // The match is exact down to the blanks, including the two that stand before the company
    // condition.
    QString expected;
    // Inner texts of the literals that became placeholders, in the order of their numbers: the
    // first belongs to :Param1. Left empty, it makes the row assert that no literal was taken for
    // a date.
    QStringList dates = {};
    // Columns whose literals stay in the text even when they look like dates. With NRO_CONT
    // listed, '1/2/2020' is kept; without it the same value becomes :Param1.
    QStringList textColumns = {};
};

// GoogleTest finds this overload through the namespace of TextCase, so the two must stay together.
// It makes a failing row show its name instead of a dump of its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupQueryTextTest : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override {
        // A copy taken before the assignments below, since formatSettings() gives access to the
        // live settings.
        saved_ = platform::formatSettings();
        // One-digit days and months still count under this pattern: the table expects 1/4/2021 to
        // become a placeholder.
        platform::formatSettings().shortDateFormat = QStringLiteral("dd/MM/yyyy");
        platform::formatSettings().dateSeparator = u'/';
    }
    // GoogleTest runs this even after a failed assertion in the test body, so the changed format
    // does not reach later tests.
    void TearDown() override { platform::formatSettings() = saved_; }

private:
    platform::FormatSettings saved_;
};

// Runs once per row, with 12 as the company number throughout, which is where the 12 in the
// expected texts comes from.
TEST_P(LookupQueryTextTest, BuildsTextAndDates) {
    const TextCase& c = GetParam();
    const LookupQueryText q =
        LookupQueryText::build(c.campos, c.tabla, c.columnas, c.valores, 12, c.textColumns);
    EXPECT_EQ(q.text.toStdString(), c.expected.toStdString());
    EXPECT_EQ(q.dates, c.dates);
}

// The alias gives the result column the plain name COD_CONS instead of the MAX expression.
const QString kNumero = QStringLiteral("MAX(COD_CONS) COD_CONS");
const QString kTivar = QStringLiteral("NM_TIVAR");

// Several rows turn on where a literal ends. A doubled quote continues it, so COD_EMPR inside
// 'O''B COD_EMPR' is no column and 'x''1/2/2020' holds no date. An expression with an odd number
// of quotes loses the last one: = '1/2/2020''x has three and ends as = '1/2/2020'x, without a
// placeholder. The lambda at the end turns each name into part of a test name, so names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupQueryTextTest,
    ::testing::Values(
        TextCase{"next_chain",
                 "MAX(COD_CADE) COD_CADE",
                 kTivar,
                 {},
                 {},
                 "SELECT MAX(COD_CADE) COD_CADE FROM NM_TIVAR WHERE  COD_EMPR = 12"},
        TextCase{"next_line",
                 kNumero,
                 kTivar,
                 {"COD_CADE"},
                 {"7"},
                 "SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE COD_CADE = 7 AND  COD_EMPR = 12"},
        TextCase{"names",
                 "APE_EMPL, NOM_EMPL",
                 "BI_EMPLE",
                 {"COD_EMPL"},
                 {"345"},
                 "SELECT APE_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = 345 AND  COD_EMPR = 12"},
        TextCase{"contract",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"COD_EMPL", "NRO_CONT", "IND_ACTI"},
                 {"345", "'0042'", "'A'"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPL = 345 AND NRO_CONT = '0042' AND IND_ACTI = "
                 "'A' AND  "
                 "COD_EMPR = 12"},
        TextCase{"blank_before_digit_kept",
                 kNumero,
                 kTivar,
                 {"COD_CADE"},
                 {" 5"},
                 "SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE COD_CADE =  5 AND  COD_EMPR = 12"},
        TextCase{"minus_is_an_expression",
                 kNumero,
                 kTivar,
                 {"COD_CONS"},
                 {"-1"},
                 "SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE COD_CONS -1 AND  COD_EMPR = 12"},
        TextCase{"company_column_suppresses_company",
                 kNumero,
                 kTivar,
                 {"COD_EMPR", "COD_CADE"},
                 {"3", "7"},
                 "SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE COD_EMPR = 3 AND COD_CADE = 7"},
        TextCase{"lower_case_company_column_does_not",
                 kNumero,
                 kTivar,
                 {"cod_empr"},
                 {"3"},
                 "SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE cod_empr = 3 AND  COD_EMPR = 12"},
        TextCase{"company_in_select_list_suppresses",
                 "COD_EMPR, NOM_EMPL",
                 "BI_EMPLE",
                 {"COD_EMPL"},
                 {"345"},
                 "SELECT COD_EMPR, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = 345"},
        // With no condition there is no " AND " to cut: the company condition stays.
        TextCase{"company_in_select_list_without_conditions",
                 "COD_EMPR",
                 "GN_EMPRE",
                 {},
                 {},
                 "SELECT COD_EMPR FROM GN_EMPRE WHERE  COD_EMPR = 12"},
        TextCase{"literal_not_a_date",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"NRO_CONT"},
                 {"'0042'"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE NRO_CONT = '0042' AND  COD_EMPR = 12"},
        TextCase{"date_literal",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"FEC_INIC"},
                 {"'15/03/2021'"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE FEC_INIC = :Param1 AND  COD_EMPR = 12",
                 {"15/03/2021"}},
        TextCase{
            "two_dates_in_order",
            "COD_EMPL",
            "NM_CONTR",
            {"FEC_INIC", "IND_ACTI", "FEC_TERM"},
            {"'15/03/2021'", "'A'", "BETWEEN '1/4/2021' AND '30/04/2021'"},
            "SELECT COD_EMPL FROM NM_CONTR WHERE FEC_INIC = :Param1 AND IND_ACTI = 'A' AND FEC_TERM BETWEEN "
            ":Param2 AND :Param3 AND  COD_EMPR = 12",
            {"15/03/2021", "1/4/2021", "30/04/2021"}},
        TextCase{"unmatched_quote_dropped",
                 "COD_EMPL",
                 "BI_EMPLE",
                 {"NOM_EMPL"},
                 {"= 'abc"},
                 "SELECT COD_EMPL FROM BI_EMPLE WHERE NOM_EMPL = abc AND  COD_EMPR = 12"},
        TextCase{"doubled_quote_in_expression_kept",
                 "COD_EMPL",
                 "BI_EMPLE",
                 {"APE_EMPL"},
                 {"<> 'O''B'"},
                 "SELECT COD_EMPL FROM BI_EMPLE WHERE APE_EMPL <> 'O''B' AND  COD_EMPR = 12"},
        TextCase{"null_test",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"FEC_TERM"},
                 {"IS NULL"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE FEC_TERM IS NULL AND  COD_EMPR = 12"},
        TextCase{"text_column_keeps_date_like_literal",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"NRO_CONT"},
                 {"'1/2/2020'"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE NRO_CONT = '1/2/2020' AND  COD_EMPR = 12",
                 {},
                 {"NRO_CONT"}},
        TextCase{"date_like_literal_elsewhere_is_a_date",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"NRO_CONT"},
                 {"'1/2/2020'"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE NRO_CONT = :Param1 AND  COD_EMPR = 12",
                 {"1/2/2020"}},
        // A placeholder glued to the digits that follow would read as another parameter's name.
        TextCase{
            "date_literal_glued_to_a_digit_kept_whole",
            "COD_EMPL",
            "NM_CONTR",
            {"FEC_INIC"},
            {"BETWEEN '1/2/2020'1 AND '3/4/2020'"},
            "SELECT COD_EMPL FROM NM_CONTR WHERE FEC_INIC BETWEEN '1/2/2020'1 AND :Param1 AND  COD_EMPR = 12",
            {"3/4/2020"}},
        // The last character is not a closing quote: taking the inner text would drop it.
        TextCase{"unclosed_date_literal_kept_whole",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"FEC_INIC"},
                 {"'1/2/24x"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE FEC_INIC = '1/2/24x AND  COD_EMPR = 12"},
        // A value is no column: the company condition stays whatever a literal holds.
        TextCase{"company_name_inside_a_literal_keeps_the_company",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"NRO_CONT"},
                 {"'X COD_EMPR'"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE NRO_CONT = 'X COD_EMPR' AND  COD_EMPR = 12"},
        TextCase{"company_name_after_a_doubled_quote_is_still_inside",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"NRO_CONT"},
                 {"'O''B COD_EMPR'"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE NRO_CONT = 'O''B COD_EMPR' AND  COD_EMPR = 12"},
        TextCase{"company_column_after_a_literal_is_named",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"NRO_CONT", "COD_EMPR"},
                 {"'X'", "13"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE NRO_CONT = 'X' AND COD_EMPR = 13"},
        // A literal is one value however its quotes are doubled: half of it is no date.
        TextCase{"date_after_a_doubled_quote_is_part_of_its_literal",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"NRO_CONT"},
                 {"IN ('x''1/2/2020')"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE NRO_CONT IN ('x''1/2/2020') AND  COD_EMPR = 12"},
        // The dropped quote is the unmatched one, the last: what it opened stays as written, no date.
        TextCase{"unmatched_quote_after_a_date_dropped",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"FEC_INIC"},
                 {"= '1/2/2020''x"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE FEC_INIC = '1/2/2020'x AND  COD_EMPR = 12"},
        // The data set counts no placeholder inside a comment: a date there must stay a date.
        TextCase{"date_in_a_comment_stays",
                 "COD_EMPL",
                 "NM_CONTR",
                 {"FEC_TERM"},
                 {"IS NULL /* '1/2/2020' */"},
                 "SELECT COD_EMPL FROM NM_CONTR WHERE FEC_TERM IS NULL /* '1/2/2020' */ AND  COD_EMPR = 12"},
        TextCase{"company_name_in_a_comment_keeps_the_company",
                 "COD_EMPL /* COD_EMPR */",
                 "NM_CONTR",
                 {"COD_EMPL"},
                 {"345"},
                 "SELECT COD_EMPL /* COD_EMPR */ FROM NM_CONTR WHERE COD_EMPL = 345 AND  COD_EMPR = 12"},
        TextCase{"extra_values_ignored",
                 kNumero,
                 kTivar,
                 {"COD_CADE"},
                 {"7", "8"},
                 "SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE COD_CADE = 7 AND  COD_EMPR = 12"}),
    [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

TEST(LookupQueryTextLimits, RefusesWhatCannotMakeOneQuery) {
    QStringList columns;
    QStringList values;
    // The bound is inclusive, so this builds kMaxDates + 1 pairs. Repeating one column is allowed,
    // as each pair yields its own condition and its own date.
    for (int i = 0; i <= LookupQueryText::kMaxDates; ++i) {
        columns << QStringLiteral("FEC_INIC");
        values << QStringLiteral("'01/01/2020'");
    }
    EXPECT_THROW(LookupQueryText::build("X", "T", columns, values, 1), platform::DatabaseError);
    // One pair fewer leaves exactly kMaxDates, which must be accepted with no date lost.
    columns.removeLast();
    values.removeLast();
    EXPECT_EQ(LookupQueryText::build("X", "T", columns, values, 1).dates.size(), LookupQueryText::kMaxDates);

    // A value of blanks alone is refused; the pair is not silently skipped.
    EXPECT_THROW(LookupQueryText::build("X", "T", {"A"}, {"  "}, 1), platform::DatabaseError);
    // Too few values throw, whereas the extra_values_ignored row shows that surplus values are
    // accepted.
    EXPECT_THROW(LookupQueryText::build("X", "T", {"A", "B"}, {"1"}, 1), platform::DatabaseError);
}

// With the year first, the two literals swap roles: 2021/03/15 becomes the parameter, and
// 15/03/2021, a date under the fixture's format, stays in the text.
TEST(LookupQueryTextLimits, DateTestFollowsTheProcessFormat) {
    const platform::FormatSettings saved = platform::formatSettings();
    platform::formatSettings().shortDateFormat = QStringLiteral("yyyy/MM/dd");
    const LookupQueryText iso =
        LookupQueryText::build("X", "T", {"A", "B"}, {"'2021/03/15'", "'15/03/2021'"}, 1);
    // Put back before the checks, as no fixture does it here; iso already holds the finished text
    // and dates.
    platform::formatSettings() = saved;
    EXPECT_EQ(iso.text,
              QStringLiteral("SELECT X FROM T WHERE A = :Param1 AND B = '15/03/2021' AND  COD_EMPR = 1"));
    // The date is handed over as it was spelled in the value, not converted to another format.
    EXPECT_EQ(iso.dates, QStringList{QStringLiteral("2021/03/15")});
}

} // namespace
