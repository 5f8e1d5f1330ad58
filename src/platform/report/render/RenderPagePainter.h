#pragma once
// Report engine, renderers: PagePainter.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Export.h"

#include <QFont>
#include <QRectF>
#include <vector>

class QPainter;

namespace report {

/// Draws prepared pages onto any QPainter (screen, image, printer, PDF) at any resolution: the one code
/// path every renderer shares, so that what the preview shows is what prints and exports.
class WX_EXPORT PagePainter {
public:
    /// `report` must outlive the painter; only its fonts and images are read here.
    explicit PagePainter(const PreparedReport& report);

    /// Draws `page` so that its paper fills `target` (painter coordinates, usually device pixels).
    void paint(QPainter& painter, const PreparedPage& page, const QRectF& target);

    /// The Qt font for `fontSpec` at `pixelsPerMm` painter units per millimetre on a device of `logicalDpi`.
    static QFont qtFont(const FontSpec& fontSpec, double pixelsPerMm, double logicalDpi);

private:
    struct Frame {
        double sx = 1;
        double sy = 1;
        QPointF origin;
        QRectF map(const QRectF& mm) const;
        QPointF map(const QPointF& mm) const;
    };

    const QFont& fontFor(std::uint16_t index, double sy, double logicalDpi);
    void paintText(QPainter& painter, const TextItem& item, const Frame& frame, double logicalDpi);
    static void paintFrames(QPainter& painter, const TextItem& item, const QRectF& box, double sx);
    void paintImage(QPainter& painter, const ImageItem& item, const Frame& frame) const;
    static void paintLine(QPainter& painter, const LineItem& item, const Frame& frame);

    const PreparedReport& report_;
    std::vector<QFont> fonts_;
    double fontScale_ = 0;
    double fontDpi_ = 0;
};

} // namespace report
