/*
 * Runs report scripts through the chain report and checks what they leave on the first prepared
 * page, or which error they raise. The helper firstPage is the common path: it puts the script
 * into the template, registers one chain of data for the chosen country and prepares the report.
 * Parameterised cases feed it countries and faulty scripts, while the single tests cover
 * statements, what a run leaves in the report's own objects, and a band whose procedure is absent.
 */
#include "ReportFixtures.h"
#include "platform/runtime/Errors.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const char* const kTaxLabelScript = R"(procedure PageHeader1OnBeforePrint(Sender: TfrxComponent);
begin
  if <Empresa."PAI_EMPR"> = 6 then
    Memo4.Text := 'RUC:'
  else
    Memo4.Text := 'NIT:';
end;

begin

end.
)";

// Prepares the chain report with `script` over a company of `country`; returns the first page.
report::PreparedPage firstPage(const QString& script, const QVariant& country) {
    // The template is taken as a copy, changed and set again, so the script goes through
    // setTemplate and a parse fault is thrown before any data is registered.
    auto report = fixtures::chainReport();
    report::ReportTemplate tmpl = report->reportTemplate();
    tmpl.script = script;
    report->setTemplate(tmpl);
    fixtures::ChainData data(country);
    data.addChain(1, QStringLiteral("Uno"), 1);
    data.registerWith(*report);
    // Returned by value, because the prepared report that holds the page is a temporary that ends
    // with this statement.
    return report->prepare().pages.at(0);
}

// The country is a QVariant so that a case can hold a number, a text or no value.
struct CountryCase {
    QVariant country;
    const char* label;
};

class TaxLabelTest : public ::testing::TestWithParam<CountryCase> {};

TEST_P(TaxLabelTest, CountrySixShowsRuc) {
    const report::PreparedPage page = firstPage(QString::fromUtf8(kTaxLabelScript), GetParam().country);
    EXPECT_NE(fixtures::findText(page, QString::fromUtf8(GetParam().label)), nullptr)
        << fixtures::texts(page).join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, TaxLabelTest,
                         ::testing::Values(CountryCase{6, "RUC:"}, CountryCase{57, "NIT:"},
                                           CountryCase{QStringLiteral("6"),
                                                       "RUC:"}, // a numeric text compares as a number
                                           CountryCase{QVariant(), "NIT:"})); // no country: not 6

// With country 57, 57 >= 50 holds and 57 = 58 does not, so the block writes 'A' and Marca puts 'x'
// before it, giving "xA". Either half of the later "or" being true would replace that with
// 'nunca'.
TEST(Script, StatementsAndOperators) {
    // Nested blocks, else-less if, and/or/not, comparisons, comments and Visible.
    const QString script = QStringLiteral(R"(
{ block comment }
procedure Marca;
begin
  Memo4.Text := 'x' + Memo4.Text;   // reads back what it wrote
end;

procedure PageHeader1OnBeforePrint(Sender: TfrxComponent);
begin
  Memo4.Text := '';
  if (<Empresa."PAI_EMPR"> >= 50) and not (<Empresa."PAI_EMPR"> = 58) then
  begin
    Memo4.Text := 'A';
    Marca;
  end;
  if (1 > 2) or ('b' < 'a') then Memo4.Text := 'nunca';
  (* hide the page number *)
  Page.Visible := False;
end;

begin
end.
)");
    const report::PreparedPage page = firstPage(script, 57);
    EXPECT_NE(fixtures::findText(page, QStringLiteral("xA")), nullptr);
    // The page number is recognised by the corner of its box, (190.62, 18.67), whatever its text
    // says; a text starting within 0.01 of that point fails the test.
    const QPointF pageMemo(10 + 180.62, 10 + 8.67);
    for (const report::TextItem& item : page.texts)
        EXPECT_GT((item.rect.topLeft() - pageMemo).manhattanLength(), 0.01)
            << "the page number should be hidden";
}

TEST(Script, ChangesDoNotOutliveTheRun) {
    auto report = fixtures::chainReport();
    fixtures::ChainData data(6);
    data.registerWith(*report);
    report->prepare();
    EXPECT_EQ(report->findObject(QStringLiteral("memo4"))->text, QStringLiteral("NIT:"));
}

struct ErrorCase {
    const char* script;
    int line;
};

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Parse faults surface when the template is set; run faults when the header prints.
TEST_P(ScriptErrorTest, NamesTheLine) {
    try {
        firstPage(QString::fromUtf8(GetParam().script), 6);
        FAIL() << "no error for " << GetParam().script;
    } catch (const platform::ParseError& error) {
        EXPECT_TRUE(error.where().contains(QStringLiteral("línea %1").arg(GetParam().line))) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptErrorTest,
    ::testing::Values(
        ErrorCase{"procedure P;\nbegin\n  if 1 = 1\n    Memo4.Text := 'a';\nend;\nbegin end.",
                  4},                                                              // missing then
        ErrorCase{"procedure P;\nbegin\n  Memo4.Text := 'a\nend;\nbegin end.", 3}, // open string
        ErrorCase{"procedure P;\nbegin\n  Memo4.Text := 1 +;\nend;\nbegin end.", 3},
        ErrorCase{"procedure P;\nbegin\nend;\nbegin\nend", 5}, // no final dot
        ErrorCase{"procedure P;\nbegin\n  x := 1;\nend;\nbegin end.", 3},
        ErrorCase{"procedure PageHeader1OnBeforePrint;\nbegin\n\n  Nadie.Text := 'a';\nend;\nbegin end.", 4},
        ErrorCase{
            "procedure PageHeader1OnBeforePrint;\nbegin\n  if 'a' then Memo4.Text := 'b';\nend;\nbegin end.",
            3},
        ErrorCase{"procedure PageHeader1OnBeforePrint;\nbegin\n  Falta;\nend;\nbegin end.", 3},
        ErrorCase{"procedure PageHeader1OnBeforePrint;\nbegin\n  Memo4.Color := 1;\nend;\nbegin end.", 3}));

// The script is well formed but defines no procedure, so the error comes from a band of the chain
// report that names one.
TEST(Script, BandNamingAMissingProcedureFails) {
    EXPECT_THROW(firstPage(QStringLiteral("begin end."), 6), platform::ParseError);
}

} // namespace
