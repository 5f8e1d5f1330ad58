/*
 * Draws a prepared page, measured in millimetres, into a rectangle of painter units. paint()
 * derives a Frame, the scale and origin of that rectangle, and each item is mapped through it, so
 * no transformation is set on the painter. Fonts are the only state kept between pages: they are
 * built for one scale and dpi and reused while both stay the same.
 */
#include "platform/report/render/RenderPagePainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace report {

namespace {

Qt::Alignment alignmentOf(const TextItem& item) {
    Qt::Alignment h = Qt::AlignLeft;
    switch (item.hAlign) {
    case HAlign::Left:
        h = Qt::AlignLeft;
        break;
    case HAlign::Center:
        h = Qt::AlignHCenter;
        break;
    case HAlign::Right:
        h = Qt::AlignRight;
        break;
    case HAlign::Justify:
        h = Qt::AlignJustify;
        break;
    }
    Qt::Alignment v = Qt::AlignTop;
    switch (item.vAlign) {
    case VAlign::Top:
        v = Qt::AlignTop;
        break;
    case VAlign::Center:
        v = Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        v = Qt::AlignBottom;
        break;
    }
    return h | v;
}

// Square caps reach half a pen width past the ends, so frame sides drawn one by one still fill
// their shared corner. A width of 0 is Qt's cosmetic pen, one pixel wide at any scale.
QPen penOf(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

QRectF PagePainter::Frame::map(const QRectF& mm) const {
    // With origin (10, 20) and a scale of 4, a box at (5, 5) of 50 x 10 mm lands at (30, 40) with
    // 200 x 40 units.
    return {origin.x() + mm.x() * sx, origin.y() + mm.y() * sy, mm.width() * sx, mm.height() * sy};
}

QPointF PagePainter::Frame::map(const QPointF& mm) const {
    return {origin.x() + mm.x() * sx, origin.y() + mm.y() * sy};
}

PagePainter::PagePainter(const PreparedReport& report)
    : report_(report) {}

QFont PagePainter::qtFont(const FontSpec& fontSpec, double pixelsPerMm, double logicalDpi) {
    QFont font = fontSpec.toQFont();
    // Qt turns points into painter units through the device's dpi; rescale so that the em measures what
    // it does on paper at `pixelsPerMm` units per millimetre. Point sizes keep fractions, pixel sizes not.
    const double mmPerPoint = 25.4 / 72.0;
    // On a 96 dpi screen 10 points stay 10 at 3.78 units per millimetre and become 20 at twice the
    // zoom. The lower limit is there because Qt refuses sizes of zero or less.
    font.setPointSizeF(std::max(0.1, fontSpec.pointSize() * mmPerPoint * pixelsPerMm * 72.0 / logicalDpi));
    // Unhinted outlines scale linearly, so a line breaks at the same word on screen, paper and PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Builds all the report's fonts at once when the scale, the dpi or their number changes. The
// reference returned lasts only until the next rebuild, and an index out of range gets the default
// font.
const QFont& PagePainter::fontFor(std::uint16_t index, double sy, double logicalDpi) {
    if (sy != fontScale_ || logicalDpi != fontDpi_ || fonts_.size() != report_.fonts.size()) {
        fonts_.clear();
        fonts_.reserve(report_.fonts.size());
        for (const FontSpec& fontSpec : report_.fonts)
            fonts_.push_back(qtFont(fontSpec, sy, logicalDpi));
        fontScale_ = sy;
        fontDpi_ = logicalDpi;
    }
    static const QFont fallback;
    return index < fonts_.size() ? fonts_[index] : fallback;
}

void PagePainter::paint(QPainter& painter, const PreparedPage& page, const QRectF& target) {
    // An empty size would make the scales below divide by zero.
    if (page.size.isEmpty())
        return;
    Frame frame;
    frame.sx = target.width() / page.size.width();
    frame.sy = target.height() / page.size.height();
    frame.origin = target.topLeft();
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;

    // The items change pen, brush and font; save() and restore() give the caller's back.
    painter.save();
    // The order is the stacking: text boxes cover images, and lines lie over both.
    for (const ImageItem& item : page.images)
        paintImage(painter, item, frame);
    for (const TextItem& item : page.texts)
        paintText(painter, item, frame, dpi);
    for (const LineItem& item : page.lines)
        paintLine(painter, item, frame);
    painter.restore();
}

void PagePainter::paintText(QPainter& painter, const TextItem& item, const Frame& frame, double logicalDpi) {
    const QRectF box = frame.map(item.rect);
    // The fill comes first and the frame last, so neither text nor frame is hidden by it.
    if (item.fill.isValid() && item.fill.alpha() > 0)
        painter.fillRect(box, item.fill);
    if (!item.text.isEmpty()) {
        const double gap = item.gapPx * kMmPerPixel * frame.sx;
        // The gap narrows the text at both sides only; fill and frame keep the full box.
        const QRectF inner = box.adjusted(gap, 0, -gap, 0);
        painter.setFont(fontFor(item.font, frame.sy, logicalDpi));
        const QColor color =
            item.font < report_.fonts.size() ? report_.fonts[item.font].color : QColor(Qt::black);
        painter.setPen(color);
        QTextOption option(alignmentOf(item));
        option.setWrapMode(item.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        painter.drawText(inner, item.text, option);
    }
    if (item.frames != FrameNone)
        paintFrames(painter, item, box, frame.sx);
}

void PagePainter::paintFrames(QPainter& painter, const TextItem& item, const QRectF& box, double sx) {
    painter.setPen(penOf(item.frameColor, item.frameWidth * kMmPerPixel * sx));
    if (item.frames == FrameAll) {
        // Without this a brush left on the painter would fill the box over its text.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        return;
    }
    if (item.frames & FrameLeft)
        painter.drawLine(box.topLeft(), box.bottomLeft());
    if (item.frames & FrameRight)
        painter.drawLine(box.topRight(), box.bottomRight());
    if (item.frames & FrameTop)
        painter.drawLine(box.topLeft(), box.topRight());
    if (item.frames & FrameBottom)
        painter.drawLine(box.bottomLeft(), box.bottomRight());
}

void PagePainter::paintImage(QPainter& painter, const ImageItem& item, const Frame& frame) const {
    if (item.image >= report_.images.size() || report_.images[item.image].isNull())
        return;
    const QImage& image = report_.images[item.image];
    const QRectF box = frame.map(item.rect);
    QSizeF size = box.size();
    if (item.keepAspect)
        size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    QRectF placed(box.topLeft(), size);
    if (item.center)
        placed.moveCenter(box.center());
    painter.drawImage(placed, image);
}

void PagePainter::paintLine(QPainter& painter, const LineItem& item, const Frame& frame) {
    // The horizontal scale sets the width in every direction, so upright and level lines come out
    // equally thick.
    painter.setPen(penOf(item.color, item.widthPx * kMmPerPixel * frame.sx));
    painter.drawLine(frame.map(item.from), frame.map(item.to));
}

} // namespace report
