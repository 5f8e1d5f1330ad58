#pragma once
// Report engine, renderers: XlsxEdges, XlsxCell, XlsxPageGrid.

#include "platform/report/layout/PreparedReport.h"
#include "platform/report/render/XlsxPrintedAreas.h"
#include "platform/runtime/Export.h"

#include <QString>
#include <functional>
#include <vector>

namespace report {

/// Sorted cell boundaries along one axis, in millimetres: edges closer than a tolerance are one boundary,
/// so boxes that line up by eye share a row or a column.
class WX_EXPORT XlsxEdges {
public:
    XlsxEdges() = default;
    /// Clusters `values` (any order, duplicates allowed); each cluster is kept as its smallest value.
    static XlsxEdges cluster(std::vector<double> values, double tolerance);

    const std::vector<double>& edges() const { return edges_; }
    int count() const { return int(edges_.size()); }
    /// Index of the boundary nearest to `value`.
    int indexOf(double value) const;

private:
    std::vector<double> edges_;
};

/// Where one text box of a page lands in the sheet: its first and last row and column (page-relative
/// rows), and its text (the texts of boxes hidden under it appended, so nothing is lost).
struct XlsxCell {
    std::size_t item = 0; // index into PreparedPage::texts
    int row = 0;
    int col = 0;
    int lastRow = 0;
    int lastCol = 0;
    QString text;
    bool textOnly = false; // the cell holds the box's text extent only
    bool merged() const { return lastRow > row || lastCol > col; }
};

using XlsxAreas = std::vector<XlsxPrintedAreas::Area>;

/// One page cut into rows: the row boundaries (from the top of the printable area, and at the height
/// of each horizontal rule in `rules`) and the placed boxes, ordered by row and column. A box spans every
/// row and column between the edges of what it prints (`areas`, one per text; an empty one places
/// nothing); where those still overlap, the one that starts first keeps the cells and the later one
/// shrinks to the free cells at its corner.
struct WX_EXPORT XlsxPageGrid {
    XlsxEdges rows;
    std::vector<XlsxCell> cells;
    /// Rows that hold no cell (the page's empty lines).
    std::vector<bool> emptyRows() const;

    static XlsxPageGrid build(const PreparedPage& page, const XlsxAreas& areas, const XlsxEdges& columns,
                              double tolerance, const std::vector<double>& rules = {});
};

/// Column boundaries of a whole report: the printable area's left and right edges and, between them,
/// the edges of what every text of every page prints (`areasOf(page)`).
WX_EXPORT XlsxEdges xlsxColumns(const PreparedReport& report, const std::function<XlsxAreas(int)>& areasOf,
                                double tolerance);

} // namespace report
