// The chain report as it comes out of the preview: company header, chains with their lines, summary
// and footer.
#include "ReportFixture.h"
#include "report/ReportDataSet.h"

#include "platform/report/Report.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/FormatSettings.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

using ChainReport = ReportFixture;
using report::TextItem;

// In mm. Item positions count from the edge of the sheet, so expected places add this margin to
// their offset: the company name is due at 10 + 24.15 = 34.15 mm from the left.
constexpr double kMargin = 10.0;
// Also decides what counts as one row: items whose tops lie 0.05 mm apart or less are read as
// neighbours.
constexpr double kTolerance = 0.05; // mm

// The items of page `page` in reading order: top to bottom, then left to right.
std::vector<const TextItem*> ordered(const report::PreparedReport& prepared, int page = 0) {
    // The pointers lead into `prepared`, so the report must outlive the list; do not pass a
    // temporary and keep the result.
    std::vector<const TextItem*> items;
    for (const TextItem& text : prepared.pages.at(page).texts)
        items.push_back(&text);
    // Tops of 20.00 and 20.03 count as equal, so the left edge decides between them; items equal
    // in both keep the order in which they were laid out.
    std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > kTolerance)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    return items;
}

// The texts of the row (items sharing a top) that follows the row holding `text` (its first or its last
// occurrence) on the first page.
QStringList rowAfter(const report::PreparedReport& prepared, const QString& text, bool last = false) {
    const std::vector<const TextItem*> items = ordered(prepared);
    auto found = items.end();
    // Without `last` the test fails once something has been found, so the first match stays; with
    // `last` each later match replaces the one before.
    for (auto it = items.begin(); it != items.end(); ++it)
        if ((*it)->text == text && (found == items.end() || last))
            found = it;
    if (found == items.end())
        return {};
    const double top = (*found)->rect.top();
    // The search starts at the found item itself and skips the cells to its right, because their
    // tops are not below the row by more than the tolerance.
    auto next =
        std::find_if(found, items.end(), [&](const TextItem* i) { return i->rect.top() > top + kTolerance; });
    QStringList row;
    // A text in the bottom row gives the same empty list as a text that is not on the page.
    if (next == items.end())
        return {};
    for (auto it = next; it != items.end() && std::abs((*it)->rect.top() - (*next)->rect.top()) <= kTolerance;
         ++it)
        row.append((*it)->text);
    return row;
}

// The page number printed right of "Página:" on page `page`.
QString pageNumber(const report::PreparedReport& prepared, int page) {
    const std::vector<const TextItem*> items = ordered(prepared, page);
    // In reading order the item after the label is the one to its right. A label that ends the
    // page has no such item and gives an empty string.
    for (auto it = items.begin(); it != items.end(); ++it)
        if ((*it)->text == u"Página:" && it + 1 != items.end())
            return (*(it + 1))->text;
    return {};
}

// Printed above the row with a chain's number, description and executed flag, so this row marks
// where a chain begins.
const QStringList kCaptions = {"Cadena", "Descripción", "Ejecutado"};
// Printed between a chain's value row and its lines, and also for a chain that has no lines.
const QStringList kHeadings = {"Orden", "Identificación", "Nombre", "Contrato"};

TEST_F(ChainReport, CompanyHeaderFollowsTheCurrentCompanyWithItsTaxLabel) {
    openChains();
    // Company 12 comes twice, so the last case shows that the logo and the label return after a
    // company that has neither. The seeded rows differ in country too: 57 for company 12 and 6 for
    // company 13.
    const struct {
        int company;
        const char* name;
        const char* taxNumber;
        const char* label;
        bool logo;
    } cases[] = {{12, "Empresa Doce", "900.123.456-7", "NIT:", true},
                 {13, "Compañía Trece", "20100070970", "RUC:", false},
                 {12, "Empresa Doce", "900.123.456-7", "NIT:", true}};
    for (const auto& c : cases) {
        // Only the header is meant to change here: openChains() fixes the list to company 12,
        // whatever the tag says. The fixture's destructor puts the old tag back.
        platform::application().tag = c.company;
        const report::PreparedReport shown = previewReport();
        const QStringList all = texts(shown);
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.label))) << c.company;
        // The std::string makes this a comparison of characters; two const char* would be compared
        // by address. Each company must show its own label and not the other's.
        EXPECT_FALSE(all.contains(QString::fromUtf8(c.label == std::string("NIT:") ? "RUC:" : "NIT:")));
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.taxNumber))) << c.company;
        // The seed stores this name with two blanks on either side, and item() looks for an exact
        // match, so finding it at all proves the trimming.
        const TextItem* name = item(shown, QString::fromUtf8(c.name)); // trimmed
        ASSERT_NE(name, nullptr) << c.company;
        EXPECT_NEAR(name->rect.left(), kMargin + 24.15, kTolerance);
        EXPECT_NEAR(name->rect.top(), kMargin + 3.91, kTolerance);
        EXPECT_EQ(!shown.images.empty(), c.logo);
        QVariant company;
        rep.frxReport1GetValue(QStringLiteral("Empresa"), company);
        EXPECT_EQ(company, c.company);
        // The PDF check joins label and number in one string, which the separate checks on the
        // preview's items cannot do.
        if (c.company == 13) {
            EXPECT_TRUE(pdfText(shown).contains(u"RUC: 20100070970"));
        }
    }
}

TEST_F(ChainReport, ListsEachChainWithItsLinesInConsecutiveOrderAndAChainWithoutLinesWithItsHeadings) {
    openChains();
    const report::PreparedReport shown = previewReport();
    ASSERT_EQ(shown.pages.size(), 1u);
    // The first "Ejecutado" ends the caption row of chain 1, so the next row holds its values; the
    // stored 'N' is printed as "NO".
    EXPECT_EQ(rowAfter(shown, "Ejecutado"), (QStringList{"1", "Traslado bodega norte", "NO"}));
    EXPECT_EQ(rowAfter(shown, "Traslado bodega norte"), kHeadings);
    EXPECT_EQ(rowAfter(shown, "Contrato"), (QStringList{"0", "345", "PEREZ ANA", "0042"}));
    EXPECT_EQ(rowAfter(shown, "PEREZ ANA"), (QStringList{"1", "346", "GOMEZ LUIS", "0044"}));
    EXPECT_EQ(rowAfter(shown, "RUIZ MARTA"), kCaptions);
    // Chain 2 has no lines: caption row, value row, headings, then the next chain's captions.
    EXPECT_EQ(rowAfter(shown, "Cadena sin líneas"), kHeadings);
    const std::vector<const TextItem*> items = ordered(shown);
    auto value =
        std::find_if(items.begin(), items.end(), [](auto* i) { return i->text == u"Cadena sin líneas"; });
    ASSERT_NE(value, items.end());
    // "Contrato" is printed for each chain, so the search starts at the value row of chain 2 to
    // reach that chain's own heading.
    auto heading = std::find_if(value, items.end(), [](auto* i) { return i->text == u"Contrato"; });
    ASSERT_NE(heading, items.end());
    auto next = std::find_if(heading, items.end(),
                             [&](auto* i) { return i->rect.top() > (*heading)->rect.top() + kTolerance; });
    ASSERT_NE(next, items.end());
    EXPECT_EQ((*next)->text, u"Cadena");
    // One heading row for each of the three chains, the empty one included. The anchors restrict
    // the match to whole texts.
    EXPECT_EQ(texts(shown).filter(QRegularExpression(u"^Orden$"_qs)).size(), 3);
    // The last line (of chain 3) is followed by the summary.
    EXPECT_EQ(rowAfter(shown, "0044", true), (QStringList{"Número de Registros:", "3"}));
}

TEST_F(ChainReport, ALongDescriptionWrapsAndTheNumberAndExecutedCellsGrowWithIt) {
    openChains();
    const report::PreparedReport shown = previewReport();
    const TextItem* description = item(shown, kLongDescription);
    // The summary prints a "3" as well, the count of chains. item() returns the first match in
    // layout order, which has to be the chain's number; comparing its top with the description's
    // below confirms it.
    const TextItem* number = item(shown, "3");
    ASSERT_NE(description, nullptr);
    ASSERT_NE(number, nullptr);
    const TextItem* executed = nullptr;
    // Chain 1 prints "NO" too, so the cell is recognised by sharing its top with the long
    // description.
    for (const TextItem& t : shown.pages[0].texts)
        if (t.text == u"NO" && std::abs(t.rect.top() - description->rect.top()) < kTolerance)
            executed = &t;
    ASSERT_NE(executed, nullptr);
    // A row of one line is 4 mm high, so more than 6 mm can only come from wrapping.
    EXPECT_GT(description->rect.height(), 4.0 + 2.0) << "two lines at least";
    EXPECT_NEAR(number->rect.height(), description->rect.height(), kTolerance);
    EXPECT_NEAR(executed->rect.height(), description->rect.height(), kTolerance);
    EXPECT_NEAR(number->rect.top(), description->rect.top(), kTolerance);
    // The rows around keep their 4 mm, and the headings follow the grown row.
    for (const TextItem& t : shown.pages[0].texts)
        if (kCaptions.contains(t.text) || kHeadings.contains(t.text) || t.text == u"Traslado bodega norte") {
            EXPECT_NEAR(t.rect.height(), 4.0, kTolerance) << qPrintable(t.text);
        }
    EXPECT_EQ(rowAfter(shown, kLongDescription), kHeadings);
    // The loop keeps the last "Orden" it meets, and chain 3, which has the long description, is
    // the last chain listed.
    const TextItem* lastHeading = nullptr;
    for (const TextItem& t : shown.pages[0].texts)
        if (t.text == u"Orden")
            lastHeading = &t;
    // The band keeps its 3 mm below the value row; the headings sit 1 mm into the child band.
    EXPECT_NEAR(lastHeading->rect.top(), description->rect.bottom() + 3.0 + 1.0, kTolerance);
}

TEST_F(ChainReport, FooterShowsTheDateFormatPatternAndTheHeaderTheDateAndTheTimeWithAmPm) {
    openChains();
    rep.FstTituloReporte = QStringLiteral("Nómina - Reporte Cadena de Traslados ");
    // The footer shows the pattern itself and the header the values made with it. 15:07 becomes
    // "03:07 pm", and 9:45 keeps its leading zero as "09:45 am".
    const struct {
        const char* format;
        QDateTime run;
        const char* date;
        const char* time;
    } cases[] = {{"dd/MM/yyyy", QDateTime(QDate(2024, 3, 5), QTime(15, 7)), "05/03/2024", "03:07 pm"},
                 {"yyyy-MM-dd", QDateTime(QDate(2024, 11, 20), QTime(9, 45)), "2024-11-20", "09:45 am"}};
    for (const auto& c : cases) {
        platform::formatSettings().shortDateFormat = QString::fromLatin1(c.format);
        // A fixed run time keeps the expected texts independent of the clock.
        rep.frxReport1->setRunDateTime(c.run);
        const report::PreparedReport shown = previewReport();
        const QStringList all = texts(shown);
        EXPECT_TRUE(all.contains(QString::fromLatin1(c.format))) << c.format;
        EXPECT_TRUE(all.contains(QString::fromLatin1(c.date))) << c.format;
        EXPECT_TRUE(all.contains(QString::fromLatin1(c.time))) << c.format;
        const QString pdf = pdfText(shown);
        // The title was set with a blank at its end but is looked for without it, since the text
        // read back from a PDF need not keep trailing blanks.
        for (const QString& expected :
             {QStringLiteral("Wendax:"), QStringLiteral("WNmTivar"), QStringLiteral("Usuario:"),
              QStringLiteral("CLERK1"), QStringLiteral("Fecha Formato:"), QString::fromLatin1(c.format),
              QStringLiteral("Orvane Works"), QStringLiteral("Hora:"), QString::fromLatin1(c.time),
              QStringLiteral("Nómina - Reporte Cadena de Traslados")})
            EXPECT_TRUE(pdf.contains(expected)) << qPrintable(expected);
    }
}

TEST_F(ChainReport, EveryPageCarriesTheHeaderAndFooterAndTheSummaryComesLast) {
    // Adds chains 10 to 59, fifty in all, each with a header row (COD_CONS -1) and one line
    // (COD_CONS 0), to fill more than one page.
    for (int chain = 10; chain < 60; ++chain) {
        // One arg() call replaces both occurrences of %1, so the number and the description stay
        // in step.
        db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, DES_CADE, EJE_CUTA) "
                               "VALUES (12, %1, -1, 'Cadena %1', 'N')")
                    .arg(chain));
        db.exec(QStringLiteral(
                    "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                    "EJE_CUTA) VALUES (12, %1, 0, 345, '0042', 'Cadena %1', 'N')")
                    .arg(chain));
    }
    openChains();
    const report::PreparedReport shown = previewReport();
    // With a single page the checks below would hold without showing that anything is repeated.
    ASSERT_GE(shown.pages.size(), 2u);
    for (int page = 0; page < int(shown.pages.size()); ++page) {
        const QStringList onPage = texts(shown, page);
        EXPECT_TRUE(onPage.contains(u"Empresa Doce")) << page;
        EXPECT_TRUE(onPage.contains(u"Orvane Works")) << page;
        EXPECT_EQ(pageNumber(shown, page), QString::number(page + 1));
        // Both sides are true on the last page only, so a summary printed earlier fails as surely
        // as a missing one.
        EXPECT_EQ(onPage.contains(u"Número de Registros:"), page + 1 == int(shown.pages.size())) << page;
        EXPECT_EQ(shown.pages[page].lines.size(), 1u) << "the rule under the header";
    }
    QVariant count;
    rep.frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
    // The 50 chains added here and the 3 seeded ones.
    EXPECT_EQ(count, 53);
}

} // namespace

namespace {

// The texts of the row that holds `text`, on whichever page it is; empty when none holds it.
QStringList rowHolding(const report::PreparedReport& prepared, const QString& text) {
    // Unlike rowAfter(), this returns the row of the text itself, with the cells on both sides of
    // it, and stops at the first page that has it.
    for (int page = 0; page < int(prepared.pages.size()); ++page) {
        const std::vector<const TextItem*> items = ordered(prepared, page);
        const auto found = std::find_if(items.begin(), items.end(), [&](auto* i) { return i->text == text; });
        if (found == items.end())
            continue;
        QStringList row;
        for (const TextItem* i : items)
            if (std::abs(i->rect.top() - (*found)->rect.top()) <= kTolerance)
                row.append(i->text);
        return row;
    }
    return {};
}

// A company of more chains than one read takes: every chain still lists its own line with its employee's
// names, in the list's order, and the report never holds more than one packet of lines; the chains the
// list had not read are read for the report.
TEST_F(ChainReport, ACompanyOfManyChainsIsReadAPacketOfChainsAtATime) {
    // Chains 10 to 2109 are added, which is 2109 - 9 = 2100; with the 3 seeded ones the list has
    // 2103.
    const int last = 2109;
    // The recursive query yields the numbers 10 to `last`, so each INSERT below writes its 2100
    // rows in one statement.
    const QString numbers =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
            .arg(last);
    db.exec(numbers +
            QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, DES_CADE, EJE_CUTA) "
                           "SELECT 12, i, -1, 'Cadena ' || i, 'N' FROM n"));
    // Even chains get employee 345 and odd ones 346, so a line joined to the wrong name shows. The
    // contract 'K' plus the chain number is unique, which lets rowHolding() find a chain's line.
    db.exec(numbers +
            QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, "
                           "DES_CADE, EJE_CUTA) SELECT 12, i, 0, 345 + i % 2, 'K' || i, "
                           "'Cadena ' || i, 'N' FROM n"));
    openChains();
    // Counted before the report walks them, the chains the list has not read are counted too.
    ASSERT_FALSE(data.QryNmTivar->allRowsFetched());
    // The mode "-" neither previews nor prints, but the run still takes its values, so the count
    // can be read before any page is made.
    rep.IniciarReporte(rep.frxReport1, QStringLiteral("WNmTivar"), &dts, QStringLiteral("-"));
    QVariant before;
    rep.frxReport1GetValue(QStringLiteral("NumeroRegistros"), before);
    EXPECT_EQ(before.toInt(), last - 9 + 3);
    // The list reads the rest while the preview waits for the clerk; each chain is still listed once.
    const report::PreparedReport shown = previewReport();
    // Matches "Cadena 10" but neither the caption "Cadena" nor the seeded "Cadena sin líneas".
    static const QRegularExpression added(QStringLiteral("^Cadena \\d+$"));
    QStringList chains; // the descriptions of the chains added, in the order the report prints them
    for (int page = 0; page < int(shown.pages.size()); ++page)
        for (const QString& text : texts(shown, page))
            if (added.match(text).hasMatch())
                chains << text;
    EXPECT_EQ(chains.size(), last - 9);
    // Chains 10 to 1006 are 997, and with the 3 seeded before them 1006 is the 1000th header. A
    // packet of 1000 therefore ends between these two, where a chain could be lost or repeated.
    EXPECT_EQ(chains.indexOf(QStringLiteral("Cadena 1006")) + 1,
              chains.indexOf(QStringLiteral("Cadena 1007")));
    EXPECT_EQ(chains.last(), QStringLiteral("Cadena %1").arg(last));
    QVariant count;
    rep.frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
    EXPECT_EQ(count.toInt(), chains.size() + 3);
    // The first and last chains added, and the pairs around the 1000th and the 2000th header.
    for (const int chain : {10, 1006, 1007, 2006, 2007, last}) {
        const QString name = chain % 2 ? QStringLiteral("GOMEZ LUIS") : QStringLiteral("PEREZ ANA");
        EXPECT_EQ(
            rowHolding(shown, QStringLiteral("K%1").arg(chain)),
            (QStringList{"0", QString::number(345 + chain % 2), name, QStringLiteral("K%1").arg(chain)}))
            << chain;
    }
    // A seeded chain with several lines must still be complete to its last one.
    EXPECT_EQ(rowHolding(shown, QStringLiteral("0047")), (QStringList{"2", "347", "RUIZ MARTA", "0047"}));
    // Read after the whole report has run: had the lines piled up, well over 2000 would be held
    // here.
    EXPECT_LE(rep.FDBDetNmTivar->rowCount(), 1000u);
}

} // namespace
