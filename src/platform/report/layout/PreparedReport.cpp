#include "platform/report/layout/PreparedReport.h"

#include "platform/runtime/Errors.h"

#include <algorithm>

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
