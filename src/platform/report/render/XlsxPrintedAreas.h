#pragma once
// Report engine, renderers: XlsxPrintedAreas.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Export.h"

#include <QRectF>
#include <memory>
#include <vector>

namespace report {

class TextMeasurer;

/// What each text box of a page prints, in millimetres: the whole box when it is framed or filled or
/// overlaps no other box; otherwise only its text, placed by the box's alignment, so that a wide box
/// over its neighbours leaves them their own cells. An unframed box without text prints nothing (an
/// empty rectangle).
class WX_EXPORT XlsxPrintedAreas {
public:
    explicit XlsxPrintedAreas(const std::vector<FontSpec>& fonts);
    ~XlsxPrintedAreas();
    XlsxPrintedAreas(const XlsxPrintedAreas&) = delete;
    XlsxPrintedAreas& operator=(const XlsxPrintedAreas&) = delete;

    struct Area {
        QRectF rect;
        bool textOnly = false; // shrunk to its text: the cell must not wrap it again
    };
    /// One area per text of `page`, in the same order.
    std::vector<Area> of(const PreparedPage& page);

    /// Room kept around a text shrunk to its extent, for a spreadsheet's slightly different metrics.
    static constexpr double kSlackMm = 1.0;

private:
    QRectF textExtent(const TextItem& item);

    const std::vector<FontSpec>& fonts_;
    std::unique_ptr<TextMeasurer> measurer_;
};

} // namespace report
