// PDF and xlsx export throughput on chain-report-sized output, each against the same primitives written
// straight through the underlying library in the same run.
#include "SyntheticReport.h"
#include "platform/report/render/PdfExporter.h"
#include "platform/report/render/RenderPagePainter.h"
#include "platform/report/render/XlsxExporter.h"
#include "platform/report/render/XlsxGrid.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextOption>
#include <benchmark/benchmark.h>
#include <map>
#include <xlsxwriter.h>

namespace {

// Lines in each chain. Ten lines make a chain 13 + 5 + 4 * 10 = 58 mm high, so three fit on a
// page: 1,000 chains give 334 pages and 10,000 give 3,334.
constexpr int kDetails = 10;

// Builds the report for a chain count on the first request and keeps it until the process ends, so
// an export and its baseline work on the same object. The reference stays good when other sizes
// are added, because std::map does not move its elements. Callers fetch it before their timed
// loop, which keeps the building out of the figures.
const report::PreparedReport& reportOf(int masters) {
    static std::map<int, report::PreparedReport> cache;
    auto found = cache.find(masters);
    if (found == cache.end())
        found = cache.emplace(masters, bench::chainReport(masters, kDetails)).first;
    return found->second;
}

// The directory is made on the first call and removed with its contents at process exit. A
// repeated name gives the same path, so a later pass writes over the file of the one before.
QString outputPath(const char* name) {
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

// Call it after the timed loop, when state.iterations() holds the passes made. kIsRate divides the
// total by the measured time: 334 pages in one pass of 2 s would show as 167 pages/s.
void setPages(benchmark::State& state, const report::PreparedReport& prepared) {
    state.counters["pages"] = double(prepared.pages.size());
    state.counters["pages/s"] = benchmark::Counter(double(prepared.pages.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_PdfExport(benchmark::State& state) {
    const report::PreparedReport& prepared = reportOf(int(state.range(0)));
    const report::PdfExporter exporter;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportTo(prepared, outputPath("export.pdf")));
    setPages(state, prepared);
}

// The baseline: the same fills, texts, frames, lines and pictures drawn straight onto a QPdfWriter.
void BM_PdfPlainQt(benchmark::State& state) {
    const report::PreparedReport& prepared = reportOf(int(state.range(0)));
    for (auto _ : state) {
        // Writer, fonts and painter are made anew in each pass, so the time covers a whole
        // document. The painter is declared after the writer and so destroyed first, which
        // finishes the file inside the pass.
        QPdfWriter writer(outputPath("plain.pdf"));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // Prepared positions are measured from the corner of the paper and already include the 10
        // mm margin; a writer margin would shift them a second time.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Device units per millimetre, about 47.24; the 1200 must match setResolution. Letter's
        // 215.9 mm width comes to 10,200 units.
        const double k = 1200 / 25.4;
        std::vector<QFont> fonts;
        // Kept in the order of prepared.fonts, because a text item names its font by index.
        for (const report::FontSpec& fontSpec : prepared.fonts)
            fonts.push_back(report::PagePainter::qtFont(fontSpec, k, writer.logicalDpiY()));
        QPainter painter(&writer);
        bool first = true;
        for (const report::PreparedPage& page : prepared.pages) {
            // QPdfWriter starts with a page open, so a call before the first page would leave a
            // blank sheet in front.
            if (!first)
                writer.newPage();
            first = false;
            for (const report::ImageItem& image : page.images)
                painter.drawImage(QRectF(image.rect.topLeft() * k, image.rect.size() * k),
                                  prepared.images[image.image]);
            for (const report::TextItem& item : page.texts) {
                const QRectF box(item.rect.topLeft() * k, item.rect.size() * k);
                // A default QColor is invalid and leaves the box unpainted. The fill has to come
                // before drawText, or it would hide the text.
                if (item.fill.isValid())
                    painter.fillRect(box, item.fill);
                painter.setFont(fonts[item.font]);
                painter.setPen(Qt::black);
                painter.drawText(box, item.text, QTextOption(Qt::AlignLeft | Qt::AlignTop));
                // Any frame flag draws the whole rectangle, which suits this report because
                // chainReport frames a box on all sides or not at all. No brush is set, so
                // drawRect leaves the text inside visible.
                if (item.frames) {
                    painter.setPen(QPen(Qt::black, k * report::kMmPerPixel));
                    painter.drawRect(box);
                }
            }
            for (const report::LineItem& line : page.lines) {
                painter.setPen(QPen(line.color, line.widthPx * k * report::kMmPerPixel));
                painter.drawLine(line.from * k, line.to * k);
            }
        }
    }
    setPages(state, prepared);
}

void setRows(benchmark::State& state, long rows) {
    state.counters["rows"] = double(rows);
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The sheet's grid of each page, placed as the exporter places it.
std::vector<report::XlsxPageGrid> sheetGrids(const report::PreparedReport& prepared) {
    report::XlsxPrintedAreas areas(prepared.fonts);
    const auto areasOf = [&](int page) { return areas.of(prepared.pages[std::size_t(page)]); };
    // The column edges are worked out over all pages before any grid is built, so that the pages
    // share one set of columns. The build below gets the same areas and tolerance, to match cells
    // against the edges these produced.
    const report::XlsxEdges columns =
        report::xlsxColumns(prepared, areasOf, report::XlsxExporter::kEdgeTolerance);
    std::vector<report::XlsxPageGrid> grids;
    for (int p = 0; p < int(prepared.pages.size()); ++p)
        grids.push_back(report::XlsxPageGrid::build(prepared.pages[std::size_t(p)], areasOf(p), columns,
                                                    report::XlsxExporter::kEdgeTolerance));
    return grids;
}

// grid.rows counts edges, and n edges bound n - 1 rows: 5 edges make 4 rows.
long sheetRows(const report::PreparedReport& prepared) {
    long rows = 0;
    for (const report::XlsxPageGrid& grid : sheetGrids(prepared))
        rows += grid.rows.count() - 1;
    return rows;
}

void BM_XlsxExport(benchmark::State& state) {
    const report::PreparedReport& prepared = reportOf(int(state.range(0)));
    const report::XlsxExporter exporter;
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter.exportTo(prepared, outputPath("export.xlsx")));
    // The grids are built here just for the row count, after the loop, so that work is not timed.
    setRows(state, sheetRows(prepared));
}

// The baseline: the same cells (values, one format, merges) written by a plain libxlsxwriter loop, with
// the placement worked out before the clock starts.
void BM_XlsxPlainLoop(benchmark::State& state) {
    const report::PreparedReport& prepared = reportOf(int(state.range(0)));
    struct Cell {
        lxw_row_t row, lastRow;
        lxw_col_t col, lastCol;
        QByteArray text;
        double number;
        bool isNumber;
    };
    std::vector<Cell> cells;
    // Also the sheet row where the current page begins, as pages are stacked: if the first takes
    // 60 rows, row 0 of the second lands on sheet row 60.
    long rows = 0;
    for (const report::XlsxPageGrid& grid : sheetGrids(prepared)) {
        for (const report::XlsxCell& cell : grid.cells) {
            double number = 0;
            const bool isNumber = report::XlsxExporter::numberOf(cell.text, number);
            cells.push_back({lxw_row_t(rows + cell.row), lxw_row_t(rows + cell.lastRow), lxw_col_t(cell.col),
                             lxw_col_t(cell.lastCol), cell.text.toUtf8(), number, isNumber});
        }
        rows += grid.rows.count() - 1;
    }
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* workbook =
            workbook_new_opt(QFile::encodeName(outputPath("plain.xlsx")).constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format* format = workbook_add_format(workbook);
        format_set_border(format, LXW_BORDER_THIN);
        for (const Cell& cell : cells) {
            // The last row and column are inclusive, so col 2 with lastCol 4 spans three columns.
            // libxlsxwriter refuses to merge a single cell, hence the test.
            if (cell.lastRow > cell.row || cell.lastCol > cell.col)
                worksheet_merge_range(sheet, cell.row, cell.col, cell.lastRow, cell.lastCol, "", format);
            if (cell.isNumber)
                worksheet_write_number(sheet, cell.row, cell.col, cell.number, format);
            else
                worksheet_write_string(sheet, cell.row, cell.col, cell.text.constData(), format);
        }
        // Closing assembles the xlsx file and frees the workbook, so it belongs inside the timed
        // pass.
        workbook_close(workbook);
    }
    setRows(state, rows);
}

// One pass is fixed for each size; otherwise the library would choose the number of passes itself.
BENCHMARK(BM_PdfExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfPlainQt)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XlsxExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XlsxPlainLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
