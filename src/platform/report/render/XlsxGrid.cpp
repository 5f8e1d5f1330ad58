/*
 * Turns the printed rectangles of text boxes into blocks of spreadsheet cells. xlsxColumns merges
 * the side edges from all pages into one set of column boundaries, and XlsxPageGrid::build takes
 * such a set, cuts rows from the page's own edges and gives each box cells that no other box
 * holds. Both rest on XlsxEdges, where n boundaries enclose n - 1 rows or columns.
 */
#include "platform/report/render/XlsxGrid.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace report {

XlsxEdges XlsxEdges::cluster(std::vector<double> values, double tolerance) {
    std::sort(values.begin(), values.end());
    XlsxEdges result;
    for (const double value : values) {
        // Distance is measured from the cluster's first value, not the previous one, so close
        // edges cannot chain: with tolerance 0.5, 10.0, 10.4 and 10.8 give 10.0 and 10.8.
        if (result.edges_.empty() || value - result.edges_.back() > tolerance)
            result.edges_.push_back(value);
    }
    return result;
}

// Values outside the range go to the first or last boundary, and a tie goes to the lower one. With
// edges 0, 10, 25, the value 17 is 7 from 10 and 8 from 25, so the result is 1.
int XlsxEdges::indexOf(double value) const {
    const auto above = std::lower_bound(edges_.begin(), edges_.end(), value);
    if (above == edges_.begin())
        return 0;
    if (above == edges_.end())
        return int(edges_.size()) - 1;
    const auto below = above - 1;
    return int((value - *below <= *above - value ? below : above) - edges_.begin());
}

namespace {

// A box spans at least one cell even when its edges fall on one boundary.
void spanOf(const XlsxEdges& edges, double from, double to, int& first, int& last) {
    // `last` is inclusive, hence the - 1: over edges 0, 10, 25 a box from 0 to 25 spans cells 0 to
    // 1.
    first = edges.indexOf(from);
    last = std::max(first, edges.indexOf(to) - 1);
}

// Row-major map of the grid: each square holds the index of its owner in XlsxPageGrid::cells, or
// -1 while free.
class Occupancy {
public:
    Occupancy(int rows, int cols)
        : cols_(cols)
        , owner_(std::size_t(rows) * std::size_t(cols), -1) {}

    int& at(int row, int col) { return owner_[std::size_t(row) * std::size_t(cols_) + std::size_t(col)]; }

    bool rowFree(int row, int col, int lastCol) {
        for (int c = col; c <= lastCol; ++c)
            if (at(row, c) >= 0)
                return false;
        return true;
    }

    // Shrinks `cell` to the free rectangle at its top-left corner; false when the corner is taken.
    bool fit(XlsxCell& cell) {
        // Only the top row is searched, and only rightwards: wanting columns 2 to 5 with 2 and 5
        // taken leaves 3 to 4. Width is settled first, then rows are added while that whole width
        // is free.
        while (cell.col <= cell.lastCol && at(cell.row, cell.col) >= 0)
            ++cell.col;
        if (cell.col > cell.lastCol)
            return false;
        int lastCol = cell.col;
        while (lastCol < cell.lastCol && at(cell.row, lastCol + 1) < 0)
            ++lastCol;
        cell.lastCol = lastCol;
        int lastRow = cell.row;
        while (lastRow < cell.lastRow && rowFree(lastRow + 1, cell.col, cell.lastCol))
            ++lastRow;
        cell.lastRow = lastRow;
        return true;
    }

    void take(const XlsxCell& cell, int index) {
        for (int r = cell.row; r <= cell.lastRow; ++r)
            for (int c = cell.col; c <= cell.lastCol; ++c)
                at(r, c) = index;
    }

private:
    int cols_;
    std::vector<int> owner_;
};

} // namespace

XlsxPageGrid XlsxPageGrid::build(const PreparedPage& page, const XlsxAreas& areas, const XlsxEdges& columns,
                                 double tolerance, const std::vector<double>& rules) {
    // Starting from the printable top turns blank space above the first box into rows too.
    std::vector<double> ys{page.printable.top()};
    ys.reserve(areas.size() * 2 + rules.size() + 1);
    ys.insert(ys.end(), rules.begin(), rules.end());
    for (const XlsxPrintedAreas::Area& area : areas) {
        if (area.rect.isEmpty())
            continue;
        ys.push_back(area.rect.top());
        ys.push_back(area.rect.bottom());
    }
    XlsxPageGrid grid;
    grid.rows = XlsxEdges::cluster(std::move(ys), tolerance);
    if (grid.rows.count() < 2 || columns.count() < 2)
        return grid;

    std::vector<XlsxCell> wanted;
    wanted.reserve(page.texts.size());
    for (std::size_t i = 0; i < page.texts.size() && i < areas.size(); ++i) {
        const QRectF& rect = areas[i].rect;
        if (rect.isEmpty())
            continue;
        XlsxCell cell;
        cell.item = i;
        cell.text = page.texts[i].text;
        cell.textOnly = areas[i].textOnly;
        spanOf(grid.rows, rect.top(), rect.bottom(), cell.row, cell.lastRow);
        spanOf(columns, rect.left(), rect.right(), cell.col, cell.lastCol);
        wanted.push_back(std::move(cell));
    }
    // Stable, so of two boxes starting in the same cell the one earlier in page.texts is placed
    // first and keeps it.
    std::stable_sort(wanted.begin(), wanted.end(), [](const XlsxCell& a, const XlsxCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });

    Occupancy occupancy(grid.rows.count() - 1, columns.count() - 1);
    for (XlsxCell& cell : wanted) {
        // Read before fit, which moves cell.col even when it fails. A failed fit means this square
        // was taken, so the index is valid below.
        const int corner = occupancy.at(cell.row, cell.col);
        if (occupancy.fit(cell)) {
            occupancy.take(cell, int(grid.cells.size()));
            grid.cells.push_back(std::move(cell));
        } else if (!cell.text.isEmpty()) {
            QString& owner = grid.cells[std::size_t(corner)].text;
            if (!owner.isEmpty())
                owner += QLatin1Char('\n');
            owner += cell.text;
        }
    }
    // Must wait until the loop ends, because occupancy refers to cells by their index.
    std::sort(grid.cells.begin(), grid.cells.end(), [](const XlsxCell& a, const XlsxCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return grid;
}

std::vector<bool> XlsxPageGrid::emptyRows() const {
    std::vector<bool> empty(std::size_t(std::max(0, rows.count() - 1)), true);
    for (const XlsxCell& cell : cells)
        for (int r = cell.row; r <= cell.lastRow; ++r)
            empty[std::size_t(r)] = false;
    return empty;
}

XlsxEdges xlsxColumns(const PreparedReport& report, const std::function<XlsxAreas(int)>& areasOf,
                      double tolerance) {
    if (report.pages.empty())
        return {};
    // Hundredths of a millimetre: the same edge repeats on every page and is kept once.
    const QRectF printable = report.pages.front().printable;
    const long long left = std::llround(printable.left() * 100);
    const long long right = std::llround(printable.right() * 100);
    std::set<long long> seen{left, right};
    const auto add = [&](double x) {
        const long long hundredths = std::llround(x * 100);
        // The first page's printable sides bound the set, so it cannot grow with the number of
        // pages; edges on or beyond them add nothing.
        if (hundredths > left && hundredths < right)
            seen.insert(hundredths);
    };
    for (int p = 0; p < int(report.pages.size()); ++p)
        for (const XlsxPrintedAreas::Area& area : areasOf(p)) {
            if (area.rect.isEmpty())
                continue;
            add(area.rect.left());
            add(area.rect.right());
        }
    std::vector<double> xs;
    xs.reserve(seen.size());
    for (const long long x : seen)
        xs.push_back(double(x) / 100.0);
    // An inner edge just short of the right side replaces it: 199.7 and 200 at tolerance 0.5 leave
    // 199.7.
    return XlsxEdges::cluster(std::move(xs), tolerance);
}

} // namespace report
