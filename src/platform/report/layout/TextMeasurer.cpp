/*
 * Measures text with font metrics bound to a one-pixel image that reports 1200 dpi, so lengths go
 * from millimetres to dots and back again. heightMm() is just the height from sizeMm(), and both
 * that and lineWidthMm() draw on one cache of metrics, which gains an entry for each new font and
 * drops none.
 */
#include "platform/report/layout/TextMeasurer.h"

#include <algorithm>

namespace report {

namespace {
constexpr double kDeviceDpi = 1200.0;
constexpr double kMmPerInch = 25.4;
} // namespace

TextMeasurer::TextMeasurer()
    : device_(1, 1, QImage::Format_ARGB32) {
    const int dotsPerMeter = qRound(kDeviceDpi / kMmPerInch * 1000.0);
    device_.setDotsPerMeterX(dotsPerMeter);
    device_.setDotsPerMeterY(dotsPerMeter);
}

TextMeasurer::~TextMeasurer() = default;

const QFontMetricsF& TextMeasurer::metrics(const FontSpec& font) {
    const auto found =
        std::find_if(cache_.begin(), cache_.end(), [&](const auto& entry) { return entry.first == font; });
    if (found != cache_.end())
        return *found->second;
    // The metrics live behind a unique_ptr, so references handed out earlier stay valid when the
    // vector grows.
    cache_.emplace_back(font, std::make_unique<QFontMetricsF>(font.toQFont(), &device_));
    return *cache_.back().second;
}

double TextMeasurer::heightMm(const FontSpec& font, const QString& text, double widthMm, bool wordWrap) {
    return sizeMm(font, text, widthMm, wordWrap).height();
}

QSizeF TextMeasurer::sizeMm(const FontSpec& font, const QString& text, double widthMm, bool wordWrap) {
    const QFontMetricsF& fm = metrics(font);
    // 50.8 mm becomes 2400 dots; a zero or negative width is raised to one dot.
    const double width = std::max(1.0, widthMm / kMmPerInch * kDeviceDpi);
    const int flags = wordWrap ? Qt::TextWordWrap : 0;
    // Empty text is measured as a space, and the height below never drops under one font height.
    const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
    const QRectF bounds = fm.boundingRect(QRectF(0, 0, width, 1e9), flags, measured);
    return QSizeF(bounds.width(), std::max(bounds.height(), fm.height())) / kDeviceDpi * kMmPerInch;
}

double TextMeasurer::lineWidthMm(const FontSpec& font, const QString& text) {
    return metrics(font).horizontalAdvance(text) / kDeviceDpi * kMmPerInch;
}

} // namespace report
