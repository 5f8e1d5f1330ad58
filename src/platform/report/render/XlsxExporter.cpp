#include "platform/report/render/XlsxExporter.h"

#include "platform/report/layout/TextMeasurer.h"
#include "platform/report/render/RenderTargetFile.h"
#include "platform/report/render/XlsxGrid.h"
#include "platform/runtime/Errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <xlsxwriter.h>

namespace report {

namespace {

constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kInchesPerMm = 1.0 / 25.4;
constexpr std::size_t kMaxPageBreaks = 1023; // the most a sheet keeps
// The printed areas kept from the columns' pass for the rows' pass; a longer report measures its later
// pages again rather than hold every page's areas.
constexpr std::size_t kKeptAreaBytes = std::size_t(16) << 20;
// Column widths count digits of the sheet's default font (Calibri 11, metric twin Carlito): the library
// takes 7 pixels for a digit, and Calc draws one 1.953 mm wide (measured; a little less is taken, so rounding
// never makes the sheet wider than the paper), so the widths are given in those pixels to make Calc's columns
// as wide as the page's. Excel, which counts 1.852 mm, shows them 5 % narrower, on as many pages.
constexpr double kColumnPixelsPerMm = 7.0 / 1.955;

[[noreturn]] void fail(const QString& detail) {
    throw platform::Error(QStringLiteral("No se pudo exportar a hoja de cálculo: ") + detail,
                          QStringLiteral("XLSX"));
}

bool keepGoing(const ProgressFn& progress, int done, int total) {
    return !progress || progress(done, total);
}

std::uint32_t rgbOf(const QColor& color) {
    return std::uint32_t(color.rgb() & 0xFFFFFF);
}

std::uint8_t borderOf(float widthPx) {
    if (widthPx <= 1.5f)
        return LXW_BORDER_THIN;
    return widthPx <= 2.5f ? LXW_BORDER_MEDIUM : LXW_BORDER_THICK;
}

// Everything of a text box that shapes its cell format; boxes that agree share one format.
struct FormatKey {
    std::uint16_t font = 0;
    bool filled = false;
    std::uint32_t fill = 0;
    std::uint8_t frames = 0;
    std::uint8_t border = 0;
    std::uint32_t frameColor = 0;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = false;
    bool acrossCells = false; // centred over the blank cells to its right, as a merge would centre it
    auto operator<=>(const FormatKey&) const = default;
};

std::uint8_t paperCodeOf(const QSizeF& size) {
    struct Paper {
        double shortSide, longSide;
        std::uint8_t code;
    };
    static constexpr Paper papers[] = {{215.9, 279.4, 1}, {215.9, 355.6, 5}, {210.0, 297.0, 9}};
    const double s = std::min(size.width(), size.height());
    const double l = std::max(size.width(), size.height());
    for (const Paper& paper : papers)
        if (std::abs(paper.shortSide - s) < 1 && std::abs(paper.longSide - l) < 1)
            return paper.code;
    return 0;
}

/// One export run: the workbook, its sheet, the formats and pictures made so far.
class SheetWriter {
public:
    SheetWriter(const PreparedReport& report, const XlsxExportSettings& settings, const QString& path,
                int maxRows)
        : report_(report)
        , settings_(settings)
        , maxRows_(maxRows)
        , areas_(report.fonts) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        workbook_ = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!workbook_)
            fail(QStringLiteral("no se pudo crear ") + path);
        sheet_ = workbook_add_worksheet(workbook_, "Hoja1");
        // The columns need every page's areas, and each page's rows need them again.
        pageAreas_.resize(report.pages.size());
        std::size_t keptBytes = 0;
        columns_ = xlsxColumns(
            report,
            [this, &keptBytes](int page) {
                XlsxAreas areas = areasOf(page);
                const std::size_t bytes = areas.size() * sizeof(XlsxAreas::value_type) + 1;
                if (keptBytes + bytes <= kKeptAreaBytes) {
                    keptBytes += bytes;
                    pageAreas_[std::size_t(page)] = areas;
                }
                return areas;
            },
            XlsxExporter::kEdgeTolerance);
    }
    ~SheetWriter() {
        if (workbook_)
            workbook_close(workbook_);
    }
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    /// A new sheet after the current one, set up as the first; the rows go on from its top.
    void nextSheet() {
        closeSheet();
        sheet_ =
            workbook_add_worksheet(workbook_, QStringLiteral("Hoja%1").arg(++sheets_).toUtf8().constData());
        if (!sheet_)
            fail(QStringLiteral("no se pudo añadir la hoja %1").arg(sheets_));
        nextRow_ = 0;
        setUp();
    }

    void setUp() {
        // Rounded at each edge rather than per column, so the columns add up to the printable width.
        const auto& xs = columns_.edges();
        const auto pixelAt = [&xs](std::size_t c) {
            return std::llround((xs[c] - xs.front()) * kColumnPixelsPerMm);
        };
        for (std::size_t c = 0; c + 1 < xs.size(); ++c)
            worksheet_set_column_pixels(sheet_, lxw_col_t(c), lxw_col_t(c),
                                        std::uint32_t(std::max(1LL, pixelAt(c + 1) - pixelAt(c))), nullptr);
        if (report_.pages.empty())
            return;
        const PreparedPage& first = report_.pages.front();
        if (first.size.width() > first.size.height())
            worksheet_set_landscape(sheet_);
        if (const std::uint8_t code = paperCodeOf(first.size))
            worksheet_set_paper(sheet_, code);
        if (first.printable.isValid())
            worksheet_set_margins(sheet_, first.printable.left() * kInchesPerMm,
                                  (first.size.width() - first.printable.right()) * kInchesPerMm,
                                  first.printable.top() * kInchesPerMm,
                                  (first.size.height() - first.printable.bottom()) * kInchesPerMm);
        worksheet_fit_to_pages(sheet_, 1, 0); // never wider than the paper, should a column grow
        worksheet_gridlines(sheet_, LXW_HIDE_ALL_GRIDLINES);
        // Numbers written as texts to show over blank cells are meant so: no warning mark on them.
        worksheet_ignore_errors(sheet_, LXW_IGNORE_NUMBER_STORED_AS_TEXT, "A1:XFD1048576");
    }

    void writePage(int index) {
        const PreparedPage& page = report_.pages[std::size_t(index)];
        const bool last = index + 1 == int(report_.pages.size());
        std::vector<const LineItem*> rules;
        std::vector<double> ruleRows;
        for (const LineItem& line : page.lines)
            if (shows(line.band, index) && std::abs(line.from.y() - line.to.y()) < 1e-6) {
                rules.push_back(&line);
                ruleRows.push_back(line.from.y());
            }
        const std::optional<XlsxAreas>& kept = pageAreas_[std::size_t(index)];
        const XlsxPageGrid grid = XlsxPageGrid::build(page, kept ? *kept : areasOf(index), columns_,
                                                      XlsxExporter::kEdgeTolerance, ruleRows);
        // A page never runs over two sheets: one that does not fit in what the sheet has left begins
        // the next sheet.
        if (nextRow_ + rowsOf(grid) > maxRows_ && nextRow_ > 0)
            nextSheet();
        const std::vector<int> sheetRows = mapRows(grid);
        std::vector<std::vector<std::size_t>> active(sheetRows.size());
        for (std::size_t i = 0; i < grid.cells.size(); ++i)
            for (int r = grid.cells[i].row; r <= grid.cells[i].lastRow; ++r)
                active[std::size_t(r)].push_back(i);
        for (std::size_t r = 0; r < sheetRows.size(); ++r) {
            if (sheetRows[r] < 0)
                continue;
            worksheet_set_row(sheet_, lxw_row_t(sheetRows[r]), rowHeightPoints(grid.rows, r), nullptr);
            for (const std::size_t i : active[r])
                writeCellRow(page, grid.cells[i], int(r), sheetRows);
            for (const LineItem* rule : rules)
                if (grid.rows.indexOf(rule->from.y()) == int(r))
                    writeRule(*rule, grid, active[r], lxw_row_t(sheetRows[r]));
        }
        for (const ImageItem& image : page.images)
            if (shows(image.band, index))
                placeImage(image, grid, sheetRows);
        if (!last && settings_.pageBreaks && breaks_.size() < kMaxPageBreaks)
            breaks_.push_back(lxw_row_t(nextRow_));
    }

    void finish() {
        closeSheet();
        const lxw_error error = workbook_close(workbook_);
        workbook_ = nullptr;
        if (error != LXW_NO_ERROR)
            fail(XlsxExporter::libraryFailureText(error));
    }

private:
    void closeSheet() {
        if (!breaks_.empty()) {
            breaks_.push_back(0);
            worksheet_set_h_pagebreaks(sheet_, breaks_.data());
        }
        breaks_.clear();
    }

    int rowsOf(const XlsxPageGrid& grid) const {
        const std::vector<bool> empty = grid.emptyRows();
        return int(std::count_if(empty.begin(), empty.end(),
                                 [this](bool isEmpty) { return !isEmpty || settings_.emptyLines; }));
    }

    // With headers and footers suppressed, the first page keeps its header and the last its footer.
    bool shows(PageBand band, int page) const {
        if (!settings_.suppressPageHeadersFooters)
            return true;
        if (band == PageBand::Header)
            return page == 0;
        if (band == PageBand::Footer)
            return page + 1 == int(report_.pages.size());
        return true;
    }

    // A horizontal line becomes the top border of the row it starts, on the columns it crosses that no
    // text's cell holds (a cell keeps its own frame).
    void writeRule(const LineItem& rule, const XlsxPageGrid& grid, const std::vector<std::size_t>& inRow,
                   lxw_row_t row) {
        const int from = columns_.indexOf(std::min(rule.from.x(), rule.to.x()));
        const int to = std::max(from, columns_.indexOf(std::max(rule.from.x(), rule.to.x())) - 1);
        std::vector<bool> taken(std::size_t(columns_.count()), false);
        for (const std::size_t i : inRow)
            for (int c = grid.cells[i].col; c <= grid.cells[i].lastCol; ++c)
                taken[std::size_t(c)] = true;
        lxw_format* format = ruleFormat(borderOf(rule.widthPx), rgbOf(rule.color));
        for (int c = from; c <= to; ++c)
            if (!taken[std::size_t(c)])
                worksheet_write_blank(sheet_, row, lxw_col_t(c), format);
    }

    lxw_format* ruleFormat(std::uint8_t border, std::uint32_t color) {
        lxw_format*& format = rules_[{border, color}];
        if (!format) {
            format = workbook_add_format(workbook_);
            format_set_top(format, border);
            format_set_top_color(format, color);
        }
        return format;
    }

    // Calc lays rows out in whole pixels (96 dpi); heights rounded at each edge from the page's top keep
    // the rows where the page has them instead of losing a fraction of a pixel on every row.
    static long long pixelsFromTop(const XlsxEdges& rows, double y) {
        return std::llround((y - rows.edges().front()) / kMmPerPixel);
    }

    static double rowHeightPoints(const XlsxEdges& rows, std::size_t r) {
        const auto& ys = rows.edges();
        return double(pixelsFromTop(rows, ys[r + 1]) - pixelsFromTop(rows, ys[r])) * kPointsPerPixel;
    }

    XlsxAreas areasOf(int index) {
        const PreparedPage& page = report_.pages[std::size_t(index)];
        XlsxAreas areas = areas_.of(page);
        for (std::size_t i = 0; i < areas.size(); ++i)
            if (!shows(page.texts[i].band, index))
                areas[i] = {};
        return areas;
    }

    // Sheet row of each page row, -1 for an empty line that the settings drop.
    std::vector<int> mapRows(const XlsxPageGrid& grid) {
        const std::vector<bool> empty = grid.emptyRows();
        std::vector<int> rows(empty.size(), -1);
        for (std::size_t r = 0; r < empty.size(); ++r) {
            if (empty[r] && !settings_.emptyLines)
                continue;
            if (nextRow_ >= maxRows_)
                fail(QStringLiteral("una página tiene más filas de las que caben en una hoja"));
            rows[r] = nextRow_++;
        }
        return rows;
    }

    // Writes the part of `cell` that lies in page row `r`. A box on one row whose text fits on one line
    // is a cell per column, framed on the box's outer sides only, with its text in the cell its alignment
    // starts from (the first when centred, centred across the row's cells), shown over the blank cells
    // beside it: it looks as a merged box does, and the library need not keep a merged range for it
    // until the file closes. Other boxes over several cells are
    // merged: the value at their corner, blanks elsewhere (they carry the frame and fill), the merge
    // declared on their last row.
    void writeCellRow(const PreparedPage& page, const XlsxCell& cell, int r,
                      const std::vector<int>& sheetRows) {
        const TextItem& item = page.texts[cell.item];
        const auto row = lxw_row_t(sheetRows[std::size_t(r)]);
        bool numberAsText = false;
        if (cell.merged() && spreadsOverBlanks(item, cell, numberAsText)) {
            const int textCol = item.hAlign == HAlign::Right ? cell.lastCol : cell.col;
            for (int c = cell.col; c <= cell.lastCol; ++c) {
                std::uint8_t sides = FrameAll;
                if (c > cell.col)
                    sides &= std::uint8_t(~FrameLeft);
                if (c < cell.lastCol)
                    sides &= std::uint8_t(~FrameRight);
                lxw_format* format = formatFor(item, false, sides, item.hAlign == HAlign::Center);
                if (c == textCol)
                    writeValue(row, lxw_col_t(c), cell.text, format, numberAsText);
                else
                    worksheet_write_blank(sheet_, row, lxw_col_t(c), format);
            }
            return;
        }
        lxw_format* format =
            formatFor(item, cell.text.contains(QLatin1Char('\n')) || (item.wordWrap && !cell.textOnly));
        if (cell.merged() && r == cell.lastRow)
            worksheet_merge_range(sheet_, lxw_row_t(sheetRows[std::size_t(cell.row)]), lxw_col_t(cell.col),
                                  row, lxw_col_t(cell.lastCol), "", format);
        for (int c = cell.col; c <= cell.lastCol; ++c) {
            if (r == cell.row && c == cell.col)
                writeValue(row, lxw_col_t(c), cell.text, format);
            else
                worksheet_write_blank(sheet_, row, lxw_col_t(c), format);
        }
    }

    // Whether a box over several columns of one row shows the same without a merge: its text on one
    // line, left or right aligned or centred, ends within the box. A number never shows over its
    // neighbours: one that its own cell cannot hold is written as a text (`numberAsText`), which does; a
    // centred number stays merged, as spreadsheets centre only texts across cells alike.
    bool spreadsOverBlanks(const TextItem& item, const XlsxCell& cell, bool& numberAsText) {
        if (cell.lastRow > cell.row || cell.text.contains(QLatin1Char('\n')))
            return false;
        double number = 0;
        const bool isNumber = !settings_.asText && XlsxExporter::numberOf(cell.text, number);
        if (item.hAlign == HAlign::Center && isNumber)
            return false;
        if (cell.text.isEmpty())
            return true;
        const auto& xs = columns_.edges();
        const auto width = [&xs](int from, int to) {
            return xs[std::size_t(to) + 1] - xs[std::size_t(from)];
        };
        const FontSpec font = item.font < report_.fonts.size() ? report_.fonts[item.font] : FontSpec{};
        // The text starts after the inner gap of its side (of both when centred) and must end within the box.
        const double gaps = item.hAlign == HAlign::Center ? 2 : 1;
        const double needed = measurer_.lineWidthMm(font, cell.text) + gaps * item.gapPx * kMmPerPixel;
        if (needed > width(cell.col, cell.lastCol))
            return false;
        const int textCol = item.hAlign == HAlign::Right ? cell.lastCol : cell.col;
        numberAsText = isNumber && needed > width(textCol, textCol);
        return true;
    }

    void writeValue(lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format,
                    bool asText = false) {
        double number = 0;
        if (!settings_.asText && !asText && XlsxExporter::numberOf(text, number))
            worksheet_write_number(sheet_, row, col, number, format);
        else if (text.isEmpty())
            worksheet_write_blank(sheet_, row, col, format);
        else if (const lxw_error error =
                     worksheet_write_string(sheet_, row, col, cellText(text).toUtf8().constData(), format))
            fail(XlsxExporter::libraryFailureText(error));
    }

    // A cell holds at most 32 767 characters, and the library refuses a longer text outright, which
    // would leave the cell empty; a longer text keeps what fits, never half a surrogate pair.
    static QString cellText(const QString& text) {
        constexpr qsizetype kMaxCellChars = 32767;
        if (text.size() <= kMaxCellChars)
            return text;
        qsizetype cut = kMaxCellChars;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        return text.left(cut);
    }

    // The format of a box's cells; `sides` are the frames the cell may carry of the box's.
    lxw_format* formatFor(const TextItem& item, bool wrap, std::uint8_t sides = FrameAll,
                          bool acrossCells = false) {
        FormatKey key;
        key.font = item.font;
        key.filled = settings_.background && item.fill.isValid() && item.fill.alpha() > 0;
        key.fill = key.filled ? rgbOf(item.fill) : 0;
        key.frames = item.frames & sides;
        key.border = key.frames ? borderOf(item.frameWidth) : 0;
        key.frameColor = key.frames ? rgbOf(item.frameColor) : 0;
        key.hAlign = item.hAlign;
        key.vAlign = item.vAlign;
        key.wrap = wrap;
        key.acrossCells = acrossCells;
        const auto found = formats_.find(key);
        if (found != formats_.end())
            return found->second;
        lxw_format* format = makeFormat(key);
        formats_.emplace(key, format);
        return format;
    }

    lxw_format* makeFormat(const FormatKey& key) {
        lxw_format* format = workbook_add_format(workbook_);
        const FontSpec font = key.font < report_.fonts.size() ? report_.fonts[key.font] : FontSpec{};
        format_set_font_name(format, font.family.toUtf8().constData());
        format_set_font_size(format, font.pointSize());
        format_set_font_color(format, rgbOf(font.color));
        if (font.bold)
            format_set_bold(format);
        if (font.italic)
            format_set_italic(format);
        if (font.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (key.filled) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, key.fill);
        }
        setBorders(format, key);
        static constexpr std::uint8_t horizontal[] = {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT,
                                                      LXW_ALIGN_JUSTIFY};
        static constexpr std::uint8_t vertical[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                                    LXW_ALIGN_VERTICAL_BOTTOM};
        format_set_align(format, key.acrossCells ? std::uint8_t(LXW_ALIGN_CENTER_ACROSS)
                                                 : horizontal[int(key.hAlign)]);
        format_set_align(format, vertical[int(key.vAlign)]);
        if (key.wrap)
            format_set_text_wrap(format);
        return format;
    }

    static void setBorders(lxw_format* format, const FormatKey& key) {
        if (key.frames & FrameLeft) {
            format_set_left(format, key.border);
            format_set_left_color(format, key.frameColor);
        }
        if (key.frames & FrameRight) {
            format_set_right(format, key.border);
            format_set_right_color(format, key.frameColor);
        }
        if (key.frames & FrameTop) {
            format_set_top(format, key.border);
            format_set_top_color(format, key.frameColor);
        }
        if (key.frames & FrameBottom) {
            format_set_bottom(format, key.border);
            format_set_bottom_color(format, key.frameColor);
        }
    }

    struct RowPoint {
        long long sheetRow = 0;
        long long offset = 0; // pixels below the row's top
    };

    // The sheet row holding the height `y` (millimetres) of a page and how far into it, in the whole
    // pixels rowHeightPoints() gives the rows; a point in a dropped row moves to the next row kept.
    static std::optional<RowPoint> rowPointAt(const XlsxPageGrid& grid, const std::vector<int>& sheetRows,
                                              double y) {
        const auto& ys = grid.rows.edges();
        if (sheetRows.empty())
            return std::nullopt;
        const long long target = pixelsFromTop(grid.rows, std::clamp(y, ys.front(), ys.back()));
        std::size_t r = 0;
        while (r + 1 < sheetRows.size() && target >= pixelsFromTop(grid.rows, ys[r + 1]))
            ++r;
        long long offset = target - pixelsFromTop(grid.rows, ys[r]);
        for (; r < sheetRows.size(); ++r, offset = 0)
            if (sheetRows[r] >= 0)
                return RowPoint{sheetRows[r], offset};
        return std::nullopt;
    }

    // Pictures float over the cells: anchored at the cell holding their top-left corner, offset and
    // scaled to the box as the page draws them.
    void placeImage(const ImageItem& item, const XlsxPageGrid& grid, const std::vector<int>& sheetRows) {
        if (item.image >= report_.images.size() || report_.images[item.image].isNull() || sheetRows.empty())
            return;
        const QImage& image = report_.images[item.image];
        QSizeF size = item.rect.size();
        if (item.keepAspect)
            size = QSizeF(image.size()).scaled(item.rect.size(), Qt::KeepAspectRatio);
        QRectF placed(item.rect.topLeft(), size);
        if (item.center)
            placed.moveCenter(item.rect.center());

        const auto& xs = columns_.edges();
        const int col =
            std::max(0, int(std::upper_bound(xs.begin(), xs.end(), placed.left()) - xs.begin()) - 1);
        const std::optional<RowPoint> top = rowPointAt(grid, sheetRows, placed.top());
        const std::optional<RowPoint> bottom = rowPointAt(grid, sheetRows, placed.bottom());
        if (!top || !bottom)
            return;

        // The library finds the picture's far corner by counting rows at the sheet's default height,
        // since streamed rows are no longer in memory; its height is given in those terms so that the
        // corner lands in the row and at the offset where the page has it.
        const int rowPixels = std::max<int>(1, int(sheet_->default_row_pixels));
        const auto within = [rowPixels](long long offset) {
            return std::min<long long>(offset, rowPixels - 1);
        };
        const long long heightPixels =
            (bottom->sheetRow - top->sheetRow) * rowPixels + within(bottom->offset) - within(top->offset);
        lxw_image_options options{};
        static char noDescription[] = ""; // not the temporary file's name as the picture's alternative text
        options.description = noDescription;
        options.x_offset =
            std::int32_t(std::max(0.0, placed.left() - xs[std::size_t(col)]) * kColumnPixelsPerMm);
        options.y_offset = std::int32_t(within(top->offset));
        options.x_scale = placed.width() * kColumnPixelsPerMm / image.width();
        options.y_scale = double(std::max(1LL, heightPixels)) / image.height();
        if (const lxw_error error =
                worksheet_insert_image_opt(sheet_, lxw_row_t(top->sheetRow), lxw_col_t(col),
                                           pictureFileOf(item.image).constData(), &options))
            fail(XlsxExporter::libraryFailureText(error));
    }

    // Each picture of the report is written once to a file of its own, which every page that shows it
    // names: the library keeps a copy of a picture given as bytes until the workbook closes, one for
    // each page (the logo of every page header).
    const QByteArray& pictureFileOf(std::uint32_t index) {
        auto found = pictures_.find(index);
        if (found != pictures_.end())
            return found->second.name;
        QImage image = report_.images[index];
        image.setDotsPerMeterX(3780); // 96 dpi, the scale the offsets are computed in
        image.setDotsPerMeterY(3780);
        auto file =
            std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("wx-xlsx-XXXXXX.png")));
        if (!file->open() || !image.save(file.get(), "PNG") || !file->flush())
            fail(QStringLiteral("no se pudo escribir una imagen en la carpeta temporal ") + QDir::tempPath());
        const QByteArray name = QFile::encodeName(file->fileName());
        file->close();
        return pictures_.emplace(index, Picture{std::move(file), name}).first->second.name;
    }

    const PreparedReport& report_;
    const XlsxExportSettings& settings_;
    int maxRows_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    XlsxPrintedAreas areas_;
    TextMeasurer measurer_;
    std::vector<std::optional<XlsxAreas>> pageAreas_; // per page; none where not kept
    int sheets_ = 1;
    XlsxEdges columns_;
    std::map<FormatKey, lxw_format*> formats_;
    std::map<std::pair<std::uint8_t, std::uint32_t>, lxw_format*> rules_;
    struct Picture {
        std::unique_ptr<QTemporaryFile> file; // read by the library when the workbook closes
        QByteArray name;
    };
    std::map<std::uint32_t, Picture> pictures_;
    std::vector<lxw_row_t> breaks_;
    int nextRow_ = 0;
};

} // namespace

XlsxExporter::XlsxExporter(XlsxExportSettings settings)
    : settings_(settings) {}

QString XlsxExporter::libraryFailureText(int error) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("no hay memoria suficiente");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral(
            "no se pudo crear el archivo; compruebe que la carpeta exista y admita escritura");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("no se pudo escribir un archivo temporal; compruebe el espacio libre en disco");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("no se pudo escribir el archivo; compruebe el espacio libre en disco y que la "
                              "carpeta admita escritura");
    default:
        return QStringLiteral("la hoja de cálculo no admitió un dato del informe (error %1)").arg(error);
    }
}

bool XlsxExporter::numberOf(const QString& text, double& value) {
    static const QRegularExpression plain(QStringLiteral("^[-+]?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,15})?$"));
    const QString trimmed = text.trimmed();
    if (!plain.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    value = trimmed.toDouble(&ok);
    return ok;
}

bool XlsxExporter::exportTo(const PreparedReport& report, const QString& path,
                            const ProgressFn& progress) const {
    RenderTargetFile target(path, QStringLiteral("XLSX"));
    target.file().close(); // the library writes the file by its name
    const int count = int(report.pages.size());
    {
        SheetWriter writer(report, settings_, target.partialPath(), sheetRows_);
        writer.setUp();
        for (int i = 0; i < count; ++i) {
            if (!keepGoing(progress, i, count))
                return false;
            writer.writePage(i);
        }
        writer.finish();
    }
    if (!keepGoing(progress, count, count))
        return false;
    target.commit();
    return true;
}

} // namespace report
