/*
 * Decides how much of each text box needs cells in the sheet. The result has one area per text, in
 * page order: the whole box, the extent of its text, or an empty rectangle. Text is measured only
 * for boxes without frame or visible fill that overlap another box.
 */
#include "platform/report/render/XlsxPrintedAreas.h"

#include "platform/report/layout/TextMeasurer.h"

namespace report {

namespace {

// Boxes that only touch, or overlap by less than the grid joins, do not cover each other.
constexpr double kOverlapMm = 0.5;

// Both directions must exceed the limit: an overlap 30 mm wide but 0.4 mm high does not count.
bool covers(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.width() > kOverlapMm && common.height() > kOverlapMm;
}

bool printsWholeBox(const TextItem& item) {
    return item.frames != FrameNone || (item.fill.isValid() && item.fill.alpha() > 0);
}

} // namespace

XlsxPrintedAreas::XlsxPrintedAreas(const std::vector<FontSpec>& fonts)
    : fonts_(fonts)
    , measurer_(std::make_unique<TextMeasurer>()) {}

XlsxPrintedAreas::~XlsxPrintedAreas() = default;

std::vector<XlsxPrintedAreas::Area> XlsxPrintedAreas::of(const PreparedPage& page) {
    std::vector<Area> areas(page.texts.size());
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        const TextItem& item = page.texts[i];
        Area& area = areas[i];
        if (printsWholeBox(item)) {
            area.rect = item.rect;
            continue;
        }
        // The area stays empty, so the grid gives this box no cells, yet it still counts as an
        // overlap for its neighbours below.
        if (item.text.isEmpty())
            continue;
        bool overlaps = false;
        for (std::size_t j = 0; j < page.texts.size() && !overlaps; ++j)
            overlaps = j != i && covers(item.rect, page.texts[j].rect);
        area.rect = overlaps ? textExtent(item) : item.rect;
        area.textOnly = overlaps;
    }
    return areas;
}

// Where the painter puts the text inside the box (inner gaps, alignment), widened by the slack and
// kept within the box.
QRectF XlsxPrintedAreas::textExtent(const TextItem& item) {
    const double gap = item.gapPx * kMmPerPixel;
    const QRectF inner = item.rect.adjusted(gap, 0, -gap, 0);
    const FontSpec font = item.font < fonts_.size() ? fonts_[item.font] : FontSpec{};
    const QSizeF size = measurer_->sizeMm(font, item.text, inner.width(), item.wordWrap);
    // With a gap of 1, a right-aligned text 20 wide in a box from 0 to 50 starts at 49 - 20 = 29.
    // Gap and slack then widen it on both sides, and the final intersection cuts what passes 50.
    double left = inner.left();
    if (item.hAlign == HAlign::Right)
        left = inner.right() - size.width();
    else if (item.hAlign == HAlign::Center)
        left = inner.center().x() - size.width() / 2;
    double top = item.rect.top();
    if (item.vAlign == VAlign::Bottom)
        top = item.rect.bottom() - size.height();
    else if (item.vAlign == VAlign::Center)
        top = item.rect.center().y() - size.height() / 2;
    const QRectF text(left - gap - kSlackMm, top, size.width() + 2 * (gap + kSlackMm), size.height());
    return text.intersected(item.rect);
}

} // namespace report
