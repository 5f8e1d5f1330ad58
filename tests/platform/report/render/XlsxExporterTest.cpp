#include "platform/report/render/XlsxExporter.h"
#include "SampleReports.h"
#include "platform/report/render/XlsxGrid.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using report::XlsxCell;
using report::XlsxEdges;
using report::XlsxPageGrid;

struct Placement {
    int row, col, lastRow, lastCol;
    bool operator==(const Placement&) const = default;
};

Placement placementOf(const XlsxCell& cell) {
    return {cell.row, cell.col, cell.lastRow, cell.lastCol};
}

// Every box printing its whole rectangle.
report::XlsxAreas wholeBoxes(const report::PreparedPage& page) {
    report::XlsxAreas areas;
    for (const report::TextItem& item : page.texts)
        areas.push_back({item.rect, false});
    return areas;
}

TEST(XlsxGridTest, EdgesWithinTheToleranceAreOneBoundary) {
    const XlsxEdges edges = XlsxEdges::cluster({8.94, 8.67, 12.61, 8.74, 30, 12.67}, 0.5);
    EXPECT_EQ(edges.edges(), (std::vector<double>{8.67, 12.61, 30}));
    EXPECT_EQ(edges.indexOf(8.9), 0);
    EXPECT_EQ(edges.indexOf(12.7), 1);
    EXPECT_EQ(edges.indexOf(21.4), 2);
    EXPECT_EQ(edges.indexOf(-5), 0);
    EXPECT_EQ(edges.indexOf(99), 2);
}

TEST(XlsxGridTest, BoxesSpanTheCellsBetweenTheirEdgesAndOverlapsKeepEveryText) {
    report::PreparedPage page = sample::letterPage();
    // A caption row over two value boxes, a tall box beside two short ones, and a box hidden under
    // another one that starts at the same corner.
    page.texts = {
        sample::box({10, 10, 60, 4}, QStringLiteral("caption")),
        sample::box({10, 14, 20, 4}, QStringLiteral("a")),
        sample::box({30, 14, 40, 4}, QStringLiteral("b")),
        sample::box({70, 10, 20, 8}, QStringLiteral("tall")),
        sample::box({10, 20, 20, 4}, QStringLiteral("under")),
        sample::box({10, 20, 20, 4}, QStringLiteral("over")),
    };
    const XlsxEdges columns = XlsxEdges::cluster({0, 10, 30, 70, 90}, 0.5);
    const XlsxPageGrid grid = XlsxPageGrid::build(page, wholeBoxes(page), columns, 0.5);
    EXPECT_EQ(grid.rows.edges(), (std::vector<double>{10, 14, 18, 20, 24}));

    std::map<QString, Placement> placed;
    for (const XlsxCell& cell : grid.cells)
        placed[cell.text] = placementOf(cell);
    const std::map<QString, Placement> expected{
        {QStringLiteral("caption"), {0, 1, 0, 2}},     {QStringLiteral("a"), {1, 1, 1, 1}},
        {QStringLiteral("b"), {1, 2, 1, 2}},           {QStringLiteral("tall"), {0, 3, 1, 3}},
        {QStringLiteral("under\nover"), {3, 1, 3, 1}},
    };
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(grid.emptyRows(), (std::vector<bool>{false, false, true, false}));
}

TEST(XlsxGridTest, ALaterBoxShrinksToTheFreeCellsAtItsCorner) {
    report::PreparedPage page = sample::letterPage();
    page.texts = {
        sample::box({30, 10, 20, 8}, QStringLiteral("first")),
        sample::box({10, 14, 60, 4}, QStringLiteral("wide")),
    };
    const XlsxPageGrid grid =
        XlsxPageGrid::build(page, wholeBoxes(page), XlsxEdges::cluster({10, 30, 50, 70}, 0.5), 0.5);
    ASSERT_EQ(grid.cells.size(), 2u);
    EXPECT_EQ(placementOf(grid.cells[0]), (Placement{0, 1, 1, 1}));
    EXPECT_EQ(placementOf(grid.cells[1]), (Placement{1, 0, 1, 0}));
}

TEST(XlsxExporterTest, PlainNumbersBecomeNumbersAndCodesStayTexts) {
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {{"345", true, 345}, {" -12.50 ", true, -12.5},
                          {"0", true, 0},     {"0.25", true, 0.25},
                          {"007", false, 0},  {"12,5", false, 0},
                          {"1e5", false, 0},  {"", false, 0},
                          {"SI", false, 0},   {"1234567890123456", false, 0}};
    for (const Case& c : cases) {
        double value = -1;
        EXPECT_EQ(report::XlsxExporter::numberOf(QString::fromUtf8(c.text), value), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

class XlsxReadBackTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("informe.xlsx"));

    // The sheet as LibreOffice reads it, text cells quoted and numbers bare.
    QStringList readBack() {
        sample::runTool(QStringLiteral("soffice"),
                        {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true"),
                         QStringLiteral("--outdir"), dir.path(), path});
        QFile csv(dir.filePath(QStringLiteral("informe.csv")));
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << "LibreOffice wrote no csv";
        return QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
    }

    QString sheetXml() {
        return sample::runTool(QStringLiteral("unzip"),
                               {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    }
};

TEST_F(XlsxReadBackTest, OpensWithNumbersAsNumbersAndAccentsIntact) {
    ASSERT_TRUE(report::XlsxExporter().exportTo(sample::chainLikeReport(2), path));
    const QStringList rows = readBack();
    const QString all = rows.join(QLatin1Char('\n'));
    // Text cells arrive quoted, numbers bare; merged cells leave empty columns between values.
    const auto has = [&all](const QString& pattern) {
        return all.contains(
            QRegularExpression(QStringLiteral("(^|\\n|,)") + pattern + QStringLiteral("(,|\\n|$)")));
    };
    EXPECT_TRUE(has(QStringLiteral("\"Cadena\",+\"Descripción\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("345,+\"Traslado de Peñalolén nº 345\"")));
    EXPECT_TRUE(has(QStringLiteral("446,+\"Traslado de Peñalolén nº 446\"")));
    EXPECT_TRUE(has(QStringLiteral("1,+\"0070\",+\"Muñoz José\"")));
    EXPECT_FALSE(all.contains(QStringLiteral("'345")));
    // Each page keeps its header and footer, in page order.
    EXPECT_EQ(all.count(QStringLiteral("Cadena de Traslados")), 2);
    EXPECT_EQ(all.count(QStringLiteral("Wendax:")), 2);
    EXPECT_LT(all.indexOf(QStringLiteral("nº 348")), all.indexOf(QStringLiteral("nº 445")));
}

TEST_F(XlsxReadBackTest, KeepsPageBreaksMergesFillsAndEmptyLines) {
    ASSERT_TRUE(report::XlsxExporter().exportTo(sample::chainLikeReport(3), path));
    const QString xml = sheetXml();
    EXPECT_TRUE(xml.contains(QStringLiteral("<rowBreaks count=\"2\""))) << xml.left(400).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<mergeCells")));
    const QString styles = sample::runTool(QStringLiteral("unzip"),
                                           {QStringLiteral("-p"), path, QStringLiteral("xl/styles.xml")});
    EXPECT_TRUE(styles.contains(QStringLiteral("FF93B3EE"))) << "caption fill lost";
    EXPECT_TRUE(styles.contains(QStringLiteral("<b/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<left style=\"thin\">")));

    report::XlsxExportSettings dropEmpty;
    dropEmpty.emptyLines = false;
    dropEmpty.pageBreaks = false;
    const int keptRows = int(readBack().size());
    ASSERT_TRUE(report::XlsxExporter(dropEmpty).exportTo(sample::chainLikeReport(3), path));
    EXPECT_FALSE(sheetXml().contains(QStringLiteral("<rowBreaks")));
    EXPECT_LT(readBack().size(), keptRows);
}

TEST_F(XlsxReadBackTest, CancelLeavesNoFile) {
    const bool done =
        report::XlsxExporter().exportTo(sample::chainLikeReport(4), path, [](int d, int) { return d < 1; });
    EXPECT_FALSE(done);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
