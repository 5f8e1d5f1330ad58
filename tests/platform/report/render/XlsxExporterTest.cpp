/*
 * Checks the spreadsheet export at two levels. The grid tests feed single pages to the layout
 * step: printed areas are worked out first, their edges are clustered into columns and rows, and
 * the boxes are then placed in cells. The read-back tests export whole sample reports to a
 * temporary xlsx file and inspect it from outside, through LibreOffice's csv for the values a user
 * sees and through the zipped XML for styles, merges, pictures and page breaks.
 */
#include "platform/report/render/XlsxExporter.h"
#include "SampleReports.h"
#include "platform/report/render/XlsxGrid.h"
#include "platform/runtime/Errors.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

using report::XlsxCell;
using report::XlsxEdges;
using report::XlsxPageGrid;

// The span of a cell in zero-based rows and columns, with the last ones included: a box in a
// single cell has lastRow equal to row. The defaulted comparison lets whole spans, and maps of
// them, be compared in one expectation.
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
    // One area for each text, in the same order, because an area is matched to its box by index.
    for (const report::TextItem& item : page.texts)
        areas.push_back({item.rect, false});
    return areas;
}

TEST(XlsxGridTest, EdgesWithinTheToleranceAreOneBoundary) {
    // Sorted, the values fall into 8.67, 8.74, 8.94, then 12.61, 12.67, then 30; each group is
    // known by its smallest value. A lookup takes the nearest boundary: 21.4 lies just past
    // 21.305, the middle of 12.61 and 30, and so gives 2. Values outside the range go to the first
    // or last boundary.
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
    // Column 1 is 10 to 30 mm, column 2 is 30 to 70 and column 3 is 70 to 90. The caption from 10
    // to 70 thus covers columns 1 and 2, and the tall box from 10 to 18 covers the first two rows.
    const XlsxEdges columns = XlsxEdges::cluster({0, 10, 30, 70, 90}, 0.5);
    const XlsxPageGrid grid = XlsxPageGrid::build(page, wholeBoxes(page), columns, 0.5);
    EXPECT_EQ(grid.rows.edges(), (std::vector<double>{10, 14, 18, 20, 24}));

    // Keyed by text, which works because no two boxes of this page share one. Comparing the whole
    // map also catches a cell that should not be there, such as "under" and "over" placed apart
    // instead of joined by a line break.
    std::map<QString, Placement> placed;
    for (const XlsxCell& cell : grid.cells)
        placed[cell.text] = placementOf(cell);
    const std::map<QString, Placement> expected{
        {QStringLiteral("caption"), {0, 1, 0, 2}},     {QStringLiteral("a"), {1, 1, 1, 1}},
        {QStringLiteral("b"), {1, 2, 1, 2}},           {QStringLiteral("tall"), {0, 3, 1, 3}},
        {QStringLiteral("under\nover"), {3, 1, 3, 1}},
    };
    EXPECT_EQ(placed, expected);
    // Five row boundaries make four rows. No box touches the one from 18 to 20 mm, so it alone is
    // reported as empty.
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
    // The first box takes column 1 in both rows. The wide one would span columns 0 to 2 of row 1,
    // but the cell at column 1 is taken, so it keeps only column 0, where its corner is. The order
    // of the texts decides who gives way.
    EXPECT_EQ(placementOf(grid.cells[0]), (Placement{0, 1, 1, 1}));
    EXPECT_EQ(placementOf(grid.cells[1]), (Placement{1, 0, 1, 0}));
}

// A box without frame or fill prints only its text: that is what the sheet gives a cell when the box
// overlaps others; a framed or filled box prints all of itself.
TEST(XlsxGridTest, AnUnframedBoxOverOthersPrintsOnlyItsTextByItsAlignment) {
    report::PreparedReport prepared;
    prepared.fonts.push_back(report::FontSpec{});
    report::PreparedPage page = sample::letterPage();
    const QRectF wide(34, 14, 170, 8);
    const QString text = QStringLiteral("Comercializadora");
    // The first, third and fourth boxes share one rectangle, 34 to 204 mm across and 14 to 22 mm
    // down, and the "NIT:" box lies inside it. They differ in text and fill alone, which isolates
    // what makes a box print whole, print its text or print nothing. The last box, at 40 mm down,
    // overlaps none of them.
    page.texts = {sample::box(wide, text, report::FrameNone),
                  sample::box({150, 18, 20, 4}, QStringLiteral("NIT:"), report::FrameNone),
                  sample::box(wide, text, report::FrameNone, QColor(200, 200, 200)),
                  sample::box(wide, QString(), report::FrameNone),
                  sample::box({10, 40, 20, 4}, QStringLiteral("aparte"), report::FrameNone)};
    struct Case {
        report::HAlign h;
        report::VAlign v;
    };
    for (const Case c : {Case{report::HAlign::Left, report::VAlign::Top},
                         Case{report::HAlign::Right, report::VAlign::Bottom},
                         Case{report::HAlign::Center, report::VAlign::Center}}) {
        page.texts[0].hAlign = c.h;
        page.texts[0].vAlign = c.v;
        report::XlsxPrintedAreas areas(prepared.fonts);
        const report::XlsxAreas printed = areas.of(page);
        const QRectF area = printed[0].rect;
        EXPECT_TRUE(printed[0].textOnly);
        // About 22 mm of text at 8 points with a millimetre of room on each side, one line high.
        EXPECT_GT(area.width(), 20);
        EXPECT_LT(area.width(), 30);
        EXPECT_GT(area.height(), 2.5);
        EXPECT_LT(area.height(), 4.5);
        EXPECT_TRUE(wide.contains(area));
        // The text's area has to sit where the alignment puts it in the wide box: starting at (34,
        // 14), ending at (204, 22), or centred on (119, 18). The sizes above are loose ranges
        // because they depend on the font at hand, but the anchored edges are exact.
        switch (c.h) {
        case report::HAlign::Left:
            EXPECT_NEAR(area.left(), wide.left(), 1e-9);
            EXPECT_NEAR(area.top(), wide.top(), 1e-9);
            break;
        case report::HAlign::Right:
            EXPECT_NEAR(area.right(), wide.right(), 1e-9);
            EXPECT_NEAR(area.bottom(), wide.bottom(), 1e-9);
            break;
        default:
            EXPECT_NEAR(area.center().x(), wide.center().x(), 0.01);
            EXPECT_NEAR(area.center().y(), wide.center().y(), 0.01);
        }
        EXPECT_TRUE(printed[1].textOnly && page.texts[1].rect.contains(printed[1].rect)) << "covered";
        EXPECT_EQ(printed[4].rect, page.texts[4].rect) << "a box over no other keeps its edges";
        EXPECT_FALSE(printed[4].textOnly);
        EXPECT_EQ(printed[2].rect, wide) << "a filled box prints whole";
        EXPECT_TRUE(printed[3].rect.isEmpty()) << "an empty unframed box prints nothing";
    }
}

// The demo report's header: the company name's box covers the title, the tax number and the page
// number; on the page they stand apart, so each gets its own cell.
TEST(XlsxGridTest, TextsApartOnThePageGetCellsOfTheirOwn) {
    report::PreparedReport prepared;
    prepared.fonts.push_back(report::FontSpec{});
    report::PreparedPage page = sample::letterPage();
    page.texts = {
        sample::box({34.15, 13.91, 171.5, 8.18}, QStringLiteral("Comercializadora Andina S.A.S."),
                    report::FrameNone),
        sample::box({34.15, 18.74, 108, 4}, QStringLiteral("Nómina - Reporte Cadena de Traslados"),
                    report::FrameNone),
        sample::box({143.09, 18.94, 9, 4}, QStringLiteral("NIT:"), report::FrameNone),
        sample::box({152.03, 18.94, 26, 4}, QStringLiteral("900.123.456-7"), report::FrameNone),
        sample::box({180.74, 18.67, 10, 4}, QStringLiteral("Página:"), report::FrameNone),
        sample::box({190.62, 18.67, 15, 4}, QStringLiteral("1"), report::FrameNone),
    };
    prepared.pages.push_back(page);
    report::XlsxPrintedAreas areas(prepared.fonts);
    const report::XlsxAreas printed = areas.of(page);
    // The callback gives the areas of a page by its number; this report has a single page, so the
    // number is ignored.
    const XlsxEdges columns = report::xlsxColumns(
        prepared, [&](int) { return printed; }, 0.5);
    // The sheet runs from one printable edge to the other, though the leftmost box starts at 34.15
    // mm and no box reaches beyond 205.65.
    EXPECT_NEAR(columns.edges().front(), 10, 1e-9);
    EXPECT_NEAR(columns.edges().back(), 205.9, 1e-9);
    const XlsxPageGrid grid = XlsxPageGrid::build(page, printed, columns, 0.5);

    QStringList cellTexts;
    for (const XlsxCell& cell : grid.cells)
        cellTexts << cell.text;
    cellTexts.sort();
    QStringList boxTexts;
    for (const report::TextItem& item : page.texts)
        boxTexts << item.text;
    boxTexts.sort();
    // Equal sorted lists mean one cell for each box. Two texts sharing a cell would be joined by a
    // line break and match neither entry, and a dropped text would leave the lists of different
    // length.
    EXPECT_EQ(cellTexts, boxTexts);
    EXPECT_EQ(grid.rows.edges().front(), 10) << "rows start at the printable top";
}

TEST(XlsxExporterTest, PlainNumbersBecomeNumbersAndCodesStayTexts) {
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    // Spaces around a number are ignored. A leading zero marks a code unless it is the whole
    // integer part, as in 0 and 0.25. A decimal comma and an exponent are refused, and so are
    // sixteen digits, since a spreadsheet keeps only fifteen significant ones and would change the
    // last.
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

// Gives each test a directory of its own and the ways to look into the exported file. The readers
// work on whatever is at `path` at the moment of the call, so a test that exports twice must read
// the first result before the second export replaces it.
class XlsxReadBackTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Has to stay below `dir`: members are initialised in the order of declaration, and this
    // initialiser uses the directory.
    QString path = dir.filePath(QStringLiteral("informe.xlsx"));

    // The sheet as LibreOffice reads it, text cells quoted and numbers bare.
    QStringList readBack() {
        sample::runTool(QStringLiteral("soffice"),
                        {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true"),
                         QStringLiteral("--outdir"), dir.path(), path});
        // LibreOffice names its output after the input, so this name follows from `path` and the
        // two must change together.
        QFile csv(dir.filePath(QStringLiteral("informe.csv")));
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << "LibreOffice wrote no csv";
        return QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
    }

    QString sheetXml() {
        // With -p unzip writes the entry to standard output, so nothing is unpacked into the
        // test's directory. Only the first sheet is read.
        return sample::runTool(QStringLiteral("unzip"),
                               {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    }

    QString stylesXml() {
        return sample::runTool(QStringLiteral("unzip"),
                               {QStringLiteral("-p"), path, QStringLiteral("xl/styles.xml")});
    }

    /// The borders of the style of each cell of the sheet, by its reference ("B7").
    std::map<QString, QString> cellBorders() {
        // A cell names its style by an index into the cellXfs list, and that entry names its
        // border by an index into the list of borders. Both lists are therefore collected in file
        // order and followed in turn: s="3" leads to the fourth xf, whose borderId="2" leads to
        // the third border.
        const QString styles = stylesXml();
        static const QRegularExpression xfPattern(QStringLiteral("<xf [^>]*borderId=\"(\\d+)\""));
        static const QRegularExpression borderPattern(QStringLiteral("<border>(.*?)</border>"));
        static const QRegularExpression cellPattern(QStringLiteral("<c r=\"([A-Z]+\\d+)\" s=\"(\\d+)\""));
        QStringList xfs, borders;
        // The styles also hold an earlier list of xf elements, cellStyleXfs. Starting after
        // "<cellXfs" leaves it out; counting its entries would shift every index.
        for (auto m = xfPattern.globalMatch(styles.section(QStringLiteral("<cellXfs"), 1)); m.hasNext();)
            xfs << m.next().captured(1);
        for (auto m = borderPattern.globalMatch(styles); m.hasNext();)
            borders << m.next().captured(1);
        std::map<QString, QString> cells;
        // Blank cells count too as long as they carry a style; a cell without one gets no entry,
        // so looking it up with at() throws and fails the test.
        for (auto m = cellPattern.globalMatch(sheetXml()); m.hasNext();) {
            const QRegularExpressionMatch cell = m.next();
            cells[cell.captured(1)] = borders.value(xfs.value(cell.captured(2).toInt()).toInt());
        }
        return cells;
    }
};

TEST_F(XlsxReadBackTest, OpensWithNumbersAsNumbersAndAccentsIntact) {
    ASSERT_TRUE(report::XlsxExporter().exportTo(sample::chainLikeReport(2), path));
    const QStringList rows = readBack();
    const QString all = rows.join(QLatin1Char('\n'));
    // Text cells arrive quoted, numbers bare; merged cells leave empty columns between values.
    const auto has = [&all](const QString& pattern) {
        // The pattern has to fill whole fields, from a comma or line start to a comma or line end,
        // so an unquoted 345 can only match a number cell. The ",+" in the patterns below skips
        // the empty columns.
        return all.contains(
            QRegularExpression(QStringLiteral("(^|\\n|,)") + pattern + QStringLiteral("(,|\\n|$)")));
    };
    EXPECT_TRUE(has(QStringLiteral("\"Cadena\",+\"Descripción\""))) << all.toStdString();
    EXPECT_TRUE(has(QStringLiteral("345,+\"Traslado de Peñalolén nº 345\"")));
    // Page two starts at 100 + 345 = 445, so 446 is its second chain.
    EXPECT_TRUE(has(QStringLiteral("446,+\"Traslado de Peñalolén nº 446\"")));
    EXPECT_TRUE(has(QStringLiteral("1,+\"0070\",+\"Muñoz José\"")));
    EXPECT_FALSE(all.contains(QStringLiteral("'345")));
    // Each page keeps its header and footer, in page order.
    EXPECT_EQ(all.count(QStringLiteral("Cadena de Traslados")), 2);
    EXPECT_EQ(all.count(QStringLiteral("Wendax:")), 2);
    // 348 is the last chain of page one and 445 the first of page two.
    EXPECT_LT(all.indexOf(QStringLiteral("nº 348")), all.indexOf(QStringLiteral("nº 445")));
}

// (Where boxes over several cells merge: ABoxOverColumnsIsMergedOnlyWhereItsTextCannotRunOverBlanks.)
TEST_F(XlsxReadBackTest, KeepsPageBreaksFillsAndEmptyLines) {
    ASSERT_TRUE(report::XlsxExporter().exportTo(sample::chainLikeReport(3), path));
    const QString xml = sheetXml();
    // Breaks stand between pages, so three pages need two.
    EXPECT_TRUE(xml.contains(QStringLiteral("<rowBreaks count=\"2\""))) << xml.left(400).toStdString();
    const QString styles = stylesXml();
    // The caption colour (147, 179, 238) is 93 B3 EE in hexadecimal, after an opaque alpha of FF.
    EXPECT_TRUE(styles.contains(QStringLiteral("FF93B3EE"))) << "caption fill lost";
    EXPECT_TRUE(styles.contains(QStringLiteral("<b/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<left style=\"thin\">")));

    report::XlsxExportSettings dropEmpty;
    dropEmpty.emptyLines = false;
    dropEmpty.pageBreaks = false;
    // Counted now, because the next export writes to the same path and the next conversion
    // replaces the csv.
    const int keptRows = int(readBack().size());
    ASSERT_TRUE(report::XlsxExporter(dropEmpty).exportTo(sample::chainLikeReport(3), path));
    EXPECT_FALSE(sheetXml().contains(QStringLiteral("<rowBreaks")));
    EXPECT_LT(readBack().size(), keptRows);
}

// A box over several columns of one row whose text fits on one line is a cell per column, framed on the
// box's outer sides, its text where its alignment starts: it looks merged without being merged. A number
// wider than its own cell goes as a text, which shows over the blanks; a centred text and a text that
// needs more lines stay merged.
TEST_F(XlsxReadBackTest, ABoxOverColumnsIsMergedOnlyWhereItsTextCannotRunOverBlanks) {
    report::PreparedReport prepared = sample::chainLikeReport(1);
    report::PreparedPage& page = prepared.pages[0];
    page.texts.clear();
    page.lines.clear();
    // These six boxes fix columns A to F. A box from 10 to 40 mm then covers A to C and one from
    // 40 to 70 covers D to F, which is what the letters expected below rest on.
    for (int c = 0; c < 6; ++c) // cuts the sheet into columns of 10 mm from the printable left edge
        page.texts.push_back(sample::box({10.0 + 10 * c, 20, 10, 4}, QStringLiteral("r%1").arg(c)));
    const auto add = [&page](const QRectF& rect, const QString& text, report::HAlign h) {
        page.texts.push_back(sample::box(rect, text));
        page.texts.back().hAlign = h;
    };
    add({10, 30, 30, 4}, QStringLiteral("izquierda"), report::HAlign::Left);
    add({40, 30, 30, 4}, QStringLiteral("derecha"), report::HAlign::Right);
    add({10, 40, 30, 4}, QStringLiteral("centrado"), report::HAlign::Center);
    add({40, 60, 30, 4}, QStringLiteral("42"), report::HAlign::Center);
    add({40, 40, 30, 4}, QStringLiteral("un texto que necesita varias líneas"), report::HAlign::Left);
    add({10, 50, 30, 4}, QStringLiteral("123456789"), report::HAlign::Left);
    add({40, 50, 30, 4}, QStringLiteral("7"), report::HAlign::Left);
    ASSERT_TRUE(report::XlsxExporter().exportTo(prepared, path));

    const QString sheet = sheetXml();
    const auto cellOf = [&sheet](const QString& text) -> QString {
        // Matches inline texts and plain numbers alike and compares the whole content, so "7" is
        // not found inside another value. Blank cells have no content and are passed over. A text
        // that is not in the sheet gives "none", which no expected column letter equals.
        static const QRegularExpression cell(
            QStringLiteral("<c r=\"([A-Z]+)(\\d+)\"[^>]*>(?:<is><t>|<v>)([^<]*)<"));
        for (auto m = cell.globalMatch(sheet); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            if (found.captured(3) == text)
                return found.captured(1) + found.captured(2);
        }
        return QStringLiteral("none");
    };
    EXPECT_EQ(cellOf(QStringLiteral("izquierda")).left(1), QStringLiteral("A"));
    EXPECT_EQ(cellOf(QStringLiteral("derecha")).left(1), QStringLiteral("F"));
    EXPECT_EQ(cellOf(QStringLiteral("7")).left(1), QStringLiteral("D"));
    // The number that fits its cell stays a number; the wider one arrives as a text.
    const auto holds = [&sheet, &cellOf](const QString& text, const QString& value) {
        // Looks at the very cell that shows the text and checks what follows its style: a bare
        // value for a number, or the inline string type for a text.
        return QRegularExpression(QStringLiteral("<c r=\"%1\" s=\"\\d+\"%2").arg(cellOf(text), value))
            .match(sheet)
            .hasMatch();
    };
    EXPECT_TRUE(holds(QStringLiteral("7"), QStringLiteral("><v>7</v>")));
    EXPECT_TRUE(holds(QStringLiteral("123456789"), QStringLiteral(" t=\"inlineStr\"><is><t>123456789<")));
    EXPECT_EQ(cellOf(QStringLiteral("123456789")).left(1), QStringLiteral("A"));
    QStringList merged;
    static const QRegularExpression mergePattern(QStringLiteral("<mergeCell ref=\"([A-Z]+\\d+):"));
    for (auto m = mergePattern.globalMatch(sheet); m.hasNext();)
        merged << m.next().captured(1);
    merged.sort();
    // Just two boxes are merged: the centred number and the text that needs several lines. The
    // centred word is not among them, as the style checked below centres it across its cells
    // without a merge. A merge is listed by its first cell, which is also where the content sits.
    QStringList expected{cellOf(QStringLiteral("42")),
                         cellOf(QStringLiteral("un texto que necesita varias líneas"))};
    expected.sort();
    EXPECT_EQ(merged, expected) << sheet.toStdString();
    // The centred text starts the row's cells and is centred across them.
    EXPECT_EQ(cellOf(QStringLiteral("centrado")).left(1), QStringLiteral("A"));
    EXPECT_TRUE(stylesXml().contains(QStringLiteral("horizontal=\"centerContinuous\"")));

    // Columns here have one letter, so the rest of the reference is the row number.
    const QString row = cellOf(QStringLiteral("izquierda")).mid(1);
    const std::map<QString, QString> borders = cellBorders();
    const QString thin = QStringLiteral("style=\"thin\"><color auto=\"1\"/>");
    // Builds the border XML of one cell, with top and bottom drawn and left and right only where a
    // letter is passed. Next to each other, A with its left side, B with neither and C with its
    // right side look like one framed box.
    const auto sides = [&](const char* l, const char* r) {
        return QStringLiteral("%1%2<top %3</top><bottom %3</bottom><diagonal/>")
            .arg(*l ? QStringLiteral("<left %1</left>").arg(thin) : QStringLiteral("<left/>"),
                 *r ? QStringLiteral("<right %1</right>").arg(thin) : QStringLiteral("<right/>"), thin);
    };
    EXPECT_EQ(borders.at(QStringLiteral("A") + row), sides("l", ""));
    EXPECT_EQ(borders.at(QStringLiteral("B") + row), sides("", ""));
    EXPECT_EQ(borders.at(QStringLiteral("C") + row), sides("", "r"));
    EXPECT_EQ(borders.at(QStringLiteral("F") + row), sides("", "r"));
}

TEST_F(XlsxReadBackTest, FramesAndRulesBecomeBordersOfTheNearestStyle) {
    report::PreparedReport prepared = sample::chainLikeReport(1);
    report::PreparedPage& page = prepared.pages[0];
    page.texts = {sample::box({10, 40, 20, 4}, QStringLiteral("fino")),
                  sample::box({30, 40, 20, 4}, QStringLiteral("medio")),
                  sample::box({50, 40, 20, 4}, QStringLiteral("grueso")),
                  sample::box({70, 40, 20, 4}, QStringLiteral("abajo"), report::FrameBottom),
                  sample::box({90, 40, 20, 4}, QStringLiteral("nada"), report::FrameNone)};
    // The first box keeps the default width and comes out thin; 2 gives medium and 4 gives thick.
    page.texts[1].frameWidth = 2;
    page.texts[2].frameWidth = 4;
    ASSERT_TRUE(report::XlsxExporter().exportTo(prepared, path));

    // The style each text's cell ends up with, as borders left, right, top and bottom.
    const QString styles = sample::runTool(QStringLiteral("unzip"),
                                           {QStringLiteral("-p"), path, QStringLiteral("xl/styles.xml")});
    const QString sheet = sheetXml();
    static const QRegularExpression xfPattern(QStringLiteral("<xf [^>]*borderId=\"(\\d+)\""));
    static const QRegularExpression borderPattern(QStringLiteral("<border>(.*?)</border>"));
    QStringList xfs, borders;
    for (auto m = xfPattern.globalMatch(styles.section(QStringLiteral("<cellXfs"), 1)); m.hasNext();)
        xfs << m.next().captured(1);
    for (auto m = borderPattern.globalMatch(styles); m.hasNext();)
        borders << m.next().captured(1);
    // Follows the same chain of indexes as cellBorders, but starts from the cell's text. The text
    // goes into the pattern as it is, so it must hold no characters special to a regular
    // expression. A missing cell gives "no cell", which differs from every expected border.
    const auto bordersOf = [&](const QString& text) {
        const QRegularExpression cell(
            QStringLiteral("<c r=\"[A-Z]+\\d+\" s=\"(\\d+)\" t=\"inlineStr\"><is><t>") + text +
            QStringLiteral("</t>"));
        const QRegularExpressionMatch match = cell.match(sheet);
        if (!match.hasMatch())
            return QStringLiteral("no cell");
        return borders.value(xfs.value(match.captured(1).toInt()).toInt());
    };
    const QString all4 =
        QStringLiteral("<left style=\"%1\"><color auto=\"1\"/></left><right style=\"%1\"><color "
                       "auto=\"1\"/></right><top style=\"%1\"><color auto=\"1\"/></top><bottom "
                       "style=\"%1\"><color auto=\"1\"/></bottom><diagonal/>");
    EXPECT_EQ(bordersOf(QStringLiteral("fino")), all4.arg(QStringLiteral("thin")));
    EXPECT_EQ(bordersOf(QStringLiteral("medio")), all4.arg(QStringLiteral("medium")));
    EXPECT_EQ(bordersOf(QStringLiteral("grueso")), all4.arg(QStringLiteral("thick")));
    EXPECT_EQ(bordersOf(QStringLiteral("abajo")),
              QStringLiteral(
                  "<left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/>"));
    EXPECT_EQ(bordersOf(QStringLiteral("nada")), QStringLiteral("<left/><right/><top/><bottom/><diagonal/>"));
    // The header's rule, 2 pixels wide, is the top border of the row below it.
    EXPECT_TRUE(borders.contains(
        QStringLiteral("<left/><right/><top style=\"medium\"><color auto=\"1\"/></top><bottom/><diagonal/>")))
        << borders.join(u'|').toStdString();
}

// Page headers and footers repeat on every page, or with the setting appear once: the first page's
// header and the last page's footer.
TEST_F(XlsxReadBackTest, SuppressedPageHeadersAndFootersAppearOnce) {
    for (const bool suppress : {false, true}) {
        report::XlsxExportSettings settings;
        settings.suppressPageHeadersFooters = suppress;
        ASSERT_TRUE(report::XlsxExporter(settings).exportTo(sample::chainLikeReport(3), path));
        const QString all = readBack().join(QLatin1Char('\n'));
        EXPECT_EQ(all.count(QStringLiteral("Cadena de Traslados")), suppress ? 1 : 3) << suppress;
        EXPECT_EQ(all.count(QStringLiteral("Wendax:")), suppress ? 1 : 3) << suppress;
        // The body of every page is kept either way, and the one header comes first, the footer last.
        EXPECT_EQ(all.count(QStringLiteral("Traslado de Peñalolén")), 12) << suppress;
        EXPECT_LT(all.indexOf(QStringLiteral("Cadena de Traslados")), all.indexOf(QStringLiteral("nº 345")));
        EXPECT_GT(all.lastIndexOf(QStringLiteral("Wendax:")), all.indexOf(QStringLiteral("nº 548")));
    }
}

// Texts as a clerk may type them: a spreadsheet must show each as typed, never run it as a formula, never
// drop it for being long or holding control characters, and never turn a date-like text into a date.
TEST_F(XlsxReadBackTest, TypedTextsArriveAsTextsWhateverTheyLookLike) {
    // Twelve characters repeated 3000 times, well over what a cell can hold.
    const QString longText = QStringLiteral("Observación ").repeated(3000); // 36 000 characters
    const struct {
        QString typed;
        QString shown; // what the cell holds when read back
    } cases[] = {
        {QStringLiteral("=1+1"), QStringLiteral("=1+1")},
        {QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"), QStringLiteral("=HYPERLINK(\"http://x\";\"y\")")},
        {QStringLiteral("@SUM(A1:A2)"), QStringLiteral("@SUM(A1:A2)")},
        {QStringLiteral("+57 300 1234"), QStringLiteral("+57 300 1234")},
        {QStringLiteral("-3-1"), QStringLiteral("-3-1")},
        {QStringLiteral("01/02/2024"), QStringLiteral("01/02/2024")},
        {QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01")},
        {QStringLiteral("3/4"), QStringLiteral("3/4")},
        {QStringLiteral("Tab\tuno\x01dos\x1f"), QStringLiteral("Tab\tuno\x01dos\x1f")},
    };
    report::PreparedReport prepared = sample::chainLikeReport(1);
    report::PreparedPage& page = prepared.pages[0];
    page.texts.clear();
    double y = 20;
    for (const auto& c : cases) {
        // Boxes 4 mm high every 5 mm do not touch, so each text keeps a cell of its own.
        page.texts.push_back(sample::box({10, y, 60, 4}, c.typed));
        y += 5;
    }
    page.texts.push_back(sample::box({10, y, 60, 4}, longText));
    ASSERT_TRUE(report::XlsxExporter().exportTo(prepared, path));

    const QString xml = sheetXml();
    // Formulas are stored in an f element, so its absence covers all the texts at once, including
    // those that begin with = or @.
    EXPECT_FALSE(xml.contains(QStringLiteral("<f>"))) << "a typed text became a formula";
    const QString all = readBack().join(QLatin1Char('\n'));
    for (const auto& c : cases) {
        QString quoted = c.shown;
        // The csv doubles a quote inside a quoted field, and the expected text has to do the same
        // before it is searched for. The surrounding quotes matter as well: they show that the
        // cell is a text and not a date or a number.
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        EXPECT_TRUE(all.contains(QLatin1Char('"') + quoted + QLatin1Char('"')))
            << c.typed.toStdString() << " in " << all.left(2000).toStdString();
    }
    // A cell holds at most 32 767 characters: a longer text keeps as much as fits.
    EXPECT_TRUE(all.contains(longText.left(32767))) << "the long text was dropped";
}

// A report without pages (a company without chains) still gives a sheet that opens.
// The logo of every page is one picture in the file, placed once a page, with no name of its own.
TEST_F(XlsxReadBackTest, APictureOnEveryPageIsStoredOnce) {
    report::PreparedReport prepared = sample::chainLikeReport(3);
    QImage logo(96, 64, QImage::Format_RGB32);
    logo.fill(QColor(0, 84, 147));
    prepared.images.push_back(logo);
    // All pages point to image 0, the single entry in the report's list; the file must keep that
    // sharing, with one media entry and three placements.
    for (std::size_t i = 0; i < prepared.pages.size(); ++i)
        prepared.pages[i].images.push_back({QRectF(12, 12, 24, 16), 0, true, true, report::PageBand::Header});
    ASSERT_TRUE(report::XlsxExporter().exportTo(prepared, path));
    const QString listing = sample::runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), path});
    EXPECT_EQ(listing.count(QStringLiteral("xl/media/")), 1) << listing.toStdString();
    const QString drawing = sample::runTool(
        QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/drawings/drawing1.xml")});
    EXPECT_EQ(drawing.count(QStringLiteral("<xdr:pic>")), 3);
    EXPECT_FALSE(drawing.contains(QStringLiteral("descr="))) << drawing.left(600).toStdString();
}

TEST_F(XlsxReadBackTest, AReportWithoutPagesGivesAnEmptySheet) {
    report::PreparedReport prepared = sample::chainLikeReport(0);
    ASSERT_TRUE(report::XlsxExporter().exportTo(prepared, path));
    // The tag is left open in the search because an empty sheet may close it at once.
    EXPECT_TRUE(sheetXml().contains(QStringLiteral("<sheetData")));
}

// A full disk or a refused file is told in Spanish: the library's own words never reach the clerk.
TEST(XlsxExporterTest, LibraryFailuresAreToldInSpanish) {
    // Walks the library's error codes from the first real failure up to the end marker, which is
    // not a failure itself. A code added by a newer library is thus checked without touching the
    // test.
    for (int error = LXW_ERROR_MEMORY_MALLOC_FAILED; error < LXW_MAX_ERRNO; ++error) {
        const QString text = report::XlsxExporter::libraryFailureText(error);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QString::fromUtf8(lxw_strerror(lxw_error(error))))) << error;
    }
    EXPECT_TRUE(report::XlsxExporter::libraryFailureText(LXW_ERROR_ZIP_FILE_OPERATION)
                    .contains(QStringLiteral("espacio libre en disco")));
}

TEST_F(XlsxReadBackTest, CancelLeavesNoFile) {
    // The callback lets the export go on while its first argument is below 1 and then refuses, so
    // the cancel comes with work under way.
    const bool done =
        report::XlsxExporter().exportTo(sample::chainLikeReport(4), path, [](int d, int) { return d < 1; });
    EXPECT_FALSE(done);
    // Hidden files are listed too, so a partly written temporary file with a dotted name would
    // also be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace

namespace {

// A report longer than a sheet goes on in the next sheets, each page whole in one of them.
TEST_F(XlsxReadBackTest, AReportLongerThanASheetGoesOnInTheNextSheets) {
    report::XlsxExporter exporter;
    exporter.setSheetRows(70); // two of these pages
    ASSERT_TRUE(exporter.exportTo(sample::chainLikeReport(5), path));
    const auto sheet = [this](int n) {
        return sample::runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path,
                                                         QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)});
    };
    const QString workbook = sample::runTool(QStringLiteral("unzip"),
                                             {QStringLiteral("-p"), path, QStringLiteral("xl/workbook.xml")});
    for (const char* name : {"Hoja1", "Hoja2", "Hoja3"})
        EXPECT_TRUE(workbook.contains(QString::fromLatin1(name))) << name;
    // Five pages at two a sheet fill sheets 1 and 2 and leave the last page alone on sheet 3.
    const int expectedSheet[] = {1, 1, 2, 2, 3};
    for (int page = 0; page < 5; ++page) {
        const QString number = QStringLiteral("nº %1").arg(345 + 100 * page + 3); // the page's last chain
        // Each page's last number must be in its own sheet and in neither of the others, which
        // catches both a page cut at the sheet's end and one written twice. For page index 4 the
        // number is 345 + 400 + 3 = 748.
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(sheet(n).contains(number), n == expectedSheet[page]) << page << " in sheet " << n;
    }
    // One page has four chains of five text rows each, so it cannot fit in ten rows. Pages are not
    // split, and the export has to fail with an error instead.
    exporter.setSheetRows(10);
    EXPECT_THROW(exporter.exportTo(sample::chainLikeReport(1), path), platform::Error)
        << "a page taller than a sheet";
}

} // namespace
