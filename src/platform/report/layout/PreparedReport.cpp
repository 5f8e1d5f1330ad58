#include "platform/report/layout/PreparedReport.h"

#include "platform/runtime/Errors.h"

#include <algorithm>
#include <cstring>

namespace report {

namespace {
constexpr double kPointsPerPixel = 72.0 / 96.0;
// A positive height is the cell height (ascent plus descent); Arial's cell is about 1.15 em.
constexpr double kCellPerEm = 1.15;
} // namespace

double FontSpec::pointSize() const {
    const double px = height < 0 ? -height : height / kCellPerEm;
    return std::max(1.0, px * kPointsPerPixel);
}

QFont FontSpec::toQFont() const {
    QFont font(family);
    font.setPointSizeF(pointSize());
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    // Unhinted outlines scale linearly, so text measured at one resolution wraps alike at any other.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const QPointF& a, const QPointF& b) {
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y());
}

bool sameBits(const QRectF& a, const QRectF& b) {
    return sameBits(a.topLeft(), b.topLeft()) && sameBits(a.width(), b.width()) &&
           sameBits(a.height(), b.height());
}

} // namespace

bool identical(const TextItem& a, const TextItem& b) {
    return sameBits(a.rect, b.rect) && a.text == b.text && a.text.isNull() == b.text.isNull() &&
           identicalStyle(a, b);
}

// Colours compare with QColor's own ==, exact for what pages hold: plain RGB colours and "no colour".
bool identicalStyle(const TextItem& a, const TextItem& b) {
    return a.font == b.font && a.hAlign == b.hAlign && a.vAlign == b.vAlign && a.frames == b.frames &&
           sameBits(a.frameWidth, b.frameWidth) && sameBits(a.gapPx, b.gapPx) && a.fill == b.fill &&
           a.frameColor == b.frameColor && a.wordWrap == b.wordWrap && a.band == b.band;
}

bool identical(const LineItem& a, const LineItem& b) {
    return sameBits(a.from, b.from) && sameBits(a.to, b.to) && sameBits(a.widthPx, b.widthPx) &&
           a.color == b.color && a.band == b.band;
}

bool identical(const ImageItem& a, const ImageItem& b) {
    return sameBits(a.rect, b.rect) && a.image == b.image && a.center == b.center &&
           a.keepAspect == b.keepAspect && a.band == b.band;
}

std::uint16_t PreparedReport::fontIndex(const FontSpec& font) {
    const auto found = std::find(fonts.begin(), fonts.end(), font);
    if (found != fonts.end())
        return static_cast<std::uint16_t>(found - fonts.begin());
    if (fonts.size() > 0xFFFFu)
        throw platform::Error(QStringLiteral("Demasiadas fuentes distintas en un informe"));
    fonts.push_back(font);
    return static_cast<std::uint16_t>(fonts.size() - 1);
}

} // namespace report
