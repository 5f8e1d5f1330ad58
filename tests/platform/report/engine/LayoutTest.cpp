/*
 * Prepares the chain report from rows made in memory and checks where its items land, in
 * millimetres from the top left of the page. Each test fills the data, prepares the report and
 * looks up texts on the pages by their content or position. Together the tests cover page breaks,
 * headers and footers, rows that grow with their text, chains without lines, shared fonts and
 * images, and cancelling. The expected positions rest on the constants below, which must agree
 * with the test template.
 */
#include "ReportFixtures.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using fixtures::findText;
using fixtures::findTextStarting;

namespace {

constexpr double kEps = 1e-3;            // the template stores pixels to four decimals
constexpr double kBodyTop = 10 + 22 + 1; // margin, page header, its child rule
constexpr double kFooterTop = 269.4 - 6; // printable bottom minus the page footer
// Height of the master band when its description takes one line; a longer description adds its
// growth to this.
constexpr double kMasterBand = 13;

// GoogleTest builds a new fixture for each test, so a template changed or rows added in one test
// do not reach the next.
class ChainLayout : public ::testing::Test {
protected:
    // Registers the sources and the event on each call, so a test may add rows or change the
    // template first, and may prepare the same report more than once.
    report::PreparedReport prepare(report::ProgressFn progress = {}) {
        data.registerWith(*report);
        // The count is read when the report asks for it, after the test has added its chains.
        // FormatoFecha is answered with a pattern, which the footer prints as plain text.
        report->setVariableEvent([this](const QString& name, QVariant& value) {
            if (name == QLatin1String("NumeroRegistros"))
                value = static_cast<int>(data.chains.rowCount());
            else if (name == QLatin1String("FormatoFecha"))
                value = QStringLiteral("dd/MM/yyyy");
        });
        return report->prepare(progress);
    }

    // Judges by position and not by the item's band, so that the band can be checked against it.
    static bool isFooter(const report::TextItem& item) { return item.rect.top() >= kFooterTop - kEps; }

    // Items of the detail column COD_CONS (left 15 mm), top to bottom.
    static std::vector<const report::TextItem*> lineNumbers(const report::PreparedPage& page) {
        // The column's left edge is 10 mm of margin plus 15, hence 25. Its heading "Orden" has the
        // same left edge and is skipped by its text. The pointers refer into the page, which must
        // outlive the result.
        std::vector<const report::TextItem*> result;
        for (const report::TextItem& item : page.texts)
            if (std::abs(item.rect.left() - 25) < 0.01 && item.text != QLatin1String("Orden"))
                result.push_back(&item);
        return result;
    }

    std::unique_ptr<report::Report> report = fixtures::chainReport();
    fixtures::ChainData data;
};

TEST_F(ChainLayout, EveryPageHasHeaderAndFooterAndNothingOverlapsTheFooter) {
    for (int chain = 1; chain <= 30; ++chain)
        data.addChain(chain, QStringLiteral("Cadena %1").arg(chain), 10);
    const report::PreparedReport prepared = prepare();
    // The 300 detail rows, about 4 mm each, need far more than the 230.4 mm between header and
    // footer, so pages with one before and one after are also checked.
    ASSERT_GT(prepared.pages.size(), 3u);
    for (std::size_t i = 0; i < prepared.pages.size(); ++i) {
        const report::PreparedPage& page = prepared.pages[i];
        SCOPED_TRACE(i);
        EXPECT_NE(findText(page, QStringLiteral("Compañía Demo")), nullptr);
        EXPECT_NE(findText(page, QStringLiteral("NIT:")), nullptr);
        EXPECT_NE(findText(page, QString::number(i + 1)), nullptr) << "page number";
        EXPECT_EQ(page.lines.size(), 1u) << "the header's rule";
        const report::TextItem* footer = findText(page, QStringLiteral("Wendax:"));
        ASSERT_NE(footer, nullptr);
        EXPECT_NEAR(footer->rect.top(), kFooterTop, kEps);
        EXPECT_NE(findText(page, QStringLiteral("dd/MM/yyyy")), nullptr) << "the footer prints the pattern";
        for (const report::TextItem& item : page.texts) {
            if (!isFooter(item)) {
                EXPECT_LE(item.rect.bottom(), kFooterTop + kEps) << item.text.toStdString();
            }
            // Each item knows its band: the company name on the page and the header's texts are the
            // header, the footer's its own, the rest the body.
            const report::PageBand band = isFooter(item)                      ? report::PageBand::Footer
                                          : item.rect.top() < kBodyTop - kEps ? report::PageBand::Header
                                                                              : report::PageBand::Body;
            // The expected band is worked out from the item's top alone: below 33 mm is header,
            // from 263.4 mm on is footer, and what lies between is body.
            EXPECT_EQ(item.band, band) << item.text.toStdString();
        }
        for (const report::LineItem& line : page.lines)
            EXPECT_EQ(line.band, report::PageBand::Header);
    }
}

TEST_F(ChainLayout, ARowThatDoesNotFitStartsTheNextPage) {
    for (int chain = 1; chain <= 8; ++chain)
        data.addChain(chain, QStringLiteral("Cadena %1").arg(chain), 10);
    const report::PreparedReport prepared = prepare();
    ASSERT_GE(prepared.pages.size(), 2u);
    const auto first = lineNumbers(prepared.pages[0]);
    const auto second = lineNumbers(prepared.pages[1]);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The last row that fitted leaves no room for one more; the next row opens page two.
    EXPECT_GT(first.back()->rect.bottom() + 4, kFooterTop);
    const int lastOnFirst = first.back()->text.toInt();
    // Each chain numbers its lines from 1 to 10. If page one ends with 4, page two must start with
    // 5; if it ends with 10, the next line is 1 of the following chain.
    EXPECT_EQ(second.front()->text.toInt(), lastOnFirst % 10 + 1);
    // Starts above any real position, so the first body item replaces it and the smallest top
    // remains.
    double bodyTop = 1e9;
    for (const report::TextItem& item : prepared.pages[1].texts)
        if (item.rect.top() >= kBodyTop - kEps && !isFooter(item))
            bodyTop = std::min(bodyTop, item.rect.top());
    EXPECT_NEAR(bodyTop, kBodyTop, 0.01) << "page two's body starts right under the header";
}

TEST_F(ChainLayout, SummaryComesLastAndCountsChains) {
    // The chains get 1, 2 and 0 lines in turn, so the summary also has to follow chains that have
    // no lines.
    for (int chain = 1; chain <= 12; ++chain)
        data.addChain(chain, QStringLiteral("Cadena %1").arg(chain), chain % 3);
    const report::PreparedReport prepared = prepare();
    // Adding to the index, and not subtracting from the unsigned size, keeps the loop from
    // wrapping round if there were no pages.
    for (std::size_t i = 0; i + 1 < prepared.pages.size(); ++i)
        EXPECT_EQ(findText(prepared.pages[i], QStringLiteral("Número de Registros:")), nullptr);
    const report::PreparedPage& last = prepared.pages.back();
    const report::TextItem* label = findText(last, QStringLiteral("Número de Registros:"));
    ASSERT_NE(label, nullptr);
    EXPECT_NE(findText(last, QStringLiteral("12")), nullptr);
    for (const report::TextItem& item : last.texts) {
        // The count beside the label is left out of the comparison; the other body texts may not
        // start lower than the label.
        if (!isFooter(item) && item.rect.top() > kBodyTop && item.text != QLatin1String("12")) {
            EXPECT_LE(item.rect.top(), label->rect.top() + kEps) << item.text.toStdString();
        }
    }
}

TEST_F(ChainLayout, ChainWithoutLinesPrintsCaptionValuesAndHeadings) {
    data.addChain(1, QStringLiteral("Vacía"), 0);
    data.addChain(2, QStringLiteral("Llena"), 2);
    // The prepared report is a temporary, so the page is copied. A reference into it would dangle
    // after this line, and so would the item pointers found below.
    const report::PreparedPage page = prepare().pages.at(0);
    const QStringList texts = fixtures::texts(page);
    EXPECT_EQ(texts.count(QStringLiteral("Cadena")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("Orden")), 2);
    EXPECT_EQ(lineNumbers(page).size(), 2u);
    // The empty chain's headings are followed directly by the next chain's caption row.
    const report::TextItem* empty = findText(page, QStringLiteral("Vacía"));
    const report::TextItem* full = findText(page, QStringLiteral("Llena"));
    // From one description to the next is 18 mm: 13 for the master band and 5 for the headings,
    // with no detail row between them.
    EXPECT_NEAR(full->rect.top() - empty->rect.top(), kMasterBand + 5, 0.01);
}

TEST_F(ChainLayout, MasterWithoutDetailsIsSkippedUnlessAskedFor) {
    // Works on a copy of the template, so the change takes effect only when the copy is set on the
    // report again.
    report::ReportTemplate tmpl = report->reportTemplate();
    tmpl.findBand(QStringLiteral("MasterData1"))->printIfDetailEmpty = false;
    report->setTemplate(tmpl);
    data.addChain(1, QStringLiteral("Vacía"), 0);
    // A chain with one line must still print, which shows that the setting drops just the masters
    // that have no details.
    data.addChain(2, QStringLiteral("Llena"), 1);
    const report::PreparedPage page = prepare().pages.at(0);
    EXPECT_EQ(findText(page, QStringLiteral("Vacía")), nullptr);
    EXPECT_NE(findText(page, QStringLiteral("Llena")), nullptr);
}

TEST_F(ChainLayout, LongDescriptionGrowsTheRowAndItsNeighbours) {
    const QString longText =
        QStringLiteral("Traslado de personal entre sedes por reorganización ").repeated(8);
    data.addChain(1, QStringLiteral("Corta"), 0);
    data.addChain(2, longText.trimmed(), 1);
    const report::PreparedPage page = prepare().pages.at(0);

    const report::TextItem* shortRow = findText(page, QStringLiteral("Corta"));
    EXPECT_NEAR(shortRow->rect.height(), 4, 1e-3) << "a one-line value keeps the design height";

    const report::TextItem* description = findTextStarting(page, QStringLiteral("Traslado"));
    ASSERT_NE(description, nullptr);
    // The limit is 9.9 mm, more than twice the 4 mm design height, so a text that did not wrap
    // cannot pass.
    EXPECT_GT(description->rect.height(), 3 * 3.3) << "several wrapped lines";
    const double bottom = description->rect.bottom();
    int followers = 0;
    for (const report::TextItem& item : page.texts) {
        // Items that start at the same height as the description belong to its row. They must
        // stretch to the same bottom edge, and the count after the loop makes sure the check did
        // not pass on an empty row.
        const bool sameRow = std::abs(item.rect.top() - description->rect.top()) < 1e-6;
        if (sameRow && &item != description) {
            EXPECT_NEAR(item.rect.bottom(), bottom, 1e-6) << item.text.toStdString();
            ++followers;
        }
    }
    EXPECT_EQ(followers, 2) << "chain number and executed flag";
    // Captions keep 4 mm; the headings follow the grown band.
    std::vector<const report::TextItem*> headings;
    for (const report::TextItem& item : page.texts)
        if (item.text == QLatin1String("Orden"))
            headings.push_back(&item);
    ASSERT_EQ(headings.size(), 2u);
    // The second heading belongs to the long chain. The captions start 4 mm above the description,
    // and the heading lies 12 mm plus the growth below them: a description 16 mm high grows by 12,
    // so its heading is expected at 24 mm.
    const double growth = description->rect.height() - 4;
    EXPECT_NEAR(headings[1]->rect.top() - (description->rect.top() - 4), kMasterBand - 2 + growth + 1, 1e-3);
}

TEST_F(ChainLayout, FontsAndLogoAreSharedAcrossPages) {
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The image is written as PNG into memory, so that the company row can carry it as a database
    // field would.
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    report::MemoryDataSource company(QStringLiteral("Empresa"),
                                     {QStringLiteral("nom_empr"), QStringLiteral("nit_empr"),
                                      QStringLiteral("pai_empr"), QStringLiteral("bmp_repo")});
    // Country 6 makes the header print "RUC:", where the fixture's default of 57 gives "NIT:".
    company.addRow({QStringLiteral("Demo"), QStringLiteral("1"), 6, png});
    for (int chain = 1; chain <= 20; ++chain)
        data.addChain(chain, QStringLiteral("Cadena"), 10);
    report->setDataSource(&company);
    data.chains.first();
    // Prepares the report directly, because the fixture's own prepare would register its company,
    // also named Empresa, which has no logo.
    const report::PreparedReport prepared = [&] {
        report->setDataSource(&data.chains);
        report->setDataSource(&data.lines);
        return report->prepare();
    }();
    ASSERT_GT(prepared.pages.size(), 2u);
    // The same logo appears on each page but is stored once for the whole report; the font list
    // likewise stays short however many pages there are.
    EXPECT_EQ(prepared.images.size(), 1u);
    EXPECT_LE(prepared.fonts.size(), 5u);
    for (const report::PreparedPage& page : prepared.pages) {
        ASSERT_EQ(page.images.size(), 1u);
        // 40 x 30 px at 96 dpi, centred in the 23 x 21 mm box.
        EXPECT_NEAR(page.images[0].rect.width(), 40 * report::kMmPerPixel,
                    0.01); // PNG keeps whole dots per metre
        // The horizontal centre is the 10 mm margin plus half of the 23 mm box, 21.5 mm.
        EXPECT_NEAR(page.images[0].rect.center().x(), 10 + 11.5, 1e-3);
        EXPECT_NE(findText(page, QStringLiteral("RUC:")), nullptr);
    }
}

TEST_F(ChainLayout, ProgressCancelsCleanly) {
    for (int chain = 1; chain <= 40; ++chain)
        data.addChain(chain, QStringLiteral("Cadena"), 10);
    int calls = 0;
    // The comma counts the call and then returns whether to go on. The first call, with done at 1,
    // continues; the second, with 2, stops the work, and no further call may follow.
    EXPECT_THROW(prepare([&](int done, int) { return ++calls, done < 2; }), report::PreparationCancelled);
    EXPECT_EQ(calls, 2);
    // Refusing on the very first call must cancel as well.
    EXPECT_THROW(prepare([](int, int) { return false; }), report::PreparationCancelled);
    EXPECT_GT(prepare().pages.size(), 5u) << "the same report prepares after a cancel";
}

TEST_F(ChainLayout, EmptyCompanyAndNoChainsStillPrintOnePage) {
    report::MemoryDataSource company(QStringLiteral("Empresa"),
                                     {QStringLiteral("nom_empr"), QStringLiteral("nit_empr"),
                                      QStringLiteral("pai_empr"), QStringLiteral("bmp_repo")});
    // Registers a company without rows in place of the fixture's filled one, and leaves the chains
    // empty. Header and summary must print even so.
    report->setDataSource(&company);
    report->setDataSource(&data.chains);
    report->setDataSource(&data.lines);
    const report::PreparedReport prepared = report->prepare();
    ASSERT_EQ(prepared.pages.size(), 1u);
    EXPECT_NE(findText(prepared.pages[0], QStringLiteral("NIT:")), nullptr);
    EXPECT_NE(findText(prepared.pages[0], QStringLiteral("Número de Registros:")), nullptr);
}

} // namespace

namespace {

TEST_F(ChainLayout, BandTallerThanAPageIsCutAtTheFooterAndDoesNotLoop) {
    report::ReportTemplate tmpl = report->reportTemplate();
    report::TemplateBand* master = tmpl.findBand(QStringLiteral("MasterData1"));
    // Template sizes are in pixels, so 300 mm is converted to about 1134. That is more than the
    // 230.4 mm of body on a page, so the band can fit on none.
    master->height = 300 / report::kMmPerPixel;
    master->objects[1].height = master->height; // a caption as tall as the band
    report->setTemplate(tmpl);
    data.addChain(1, QStringLiteral("Uno"), 1);
    data.addChain(2, QStringLiteral("Dos"), 1);
    const report::PreparedReport prepared = prepare();
    // The pages are band one, its line, band two, its line. A layout that kept moving the band to
    // a new page in search of room would not end.
    ASSERT_EQ(prepared.pages.size(), 4u) << "each tall band gets a page, its lines the next";
    for (const report::PreparedPage& page : prepared.pages) {
        for (const report::TextItem& item : page.texts) {
            if (!isFooter(item)) {
                EXPECT_LE(item.rect.bottom(), kFooterTop + kEps) << item.text.toStdString();
            }
        }
    }
}

} // namespace
