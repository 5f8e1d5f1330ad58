#pragma once
// Report engine, layout and prepared pages: TextMeasurer.

#include "platform/report/layout/PreparedReport.h"

#include <QFontMetricsF>
#include <QImage>
#include <memory>
#include <vector>

namespace report {

/// Measures how tall a memo's text is once wrapped, with the font as the PDF renderer draws it
/// (metrics taken at the PDF writer's 1200 dpi, so hinting at screen sizes does not skew them).
class TextMeasurer {
public:
    TextMeasurer();
    ~TextMeasurer();

    /// Height in millimetres of `text` wrapped (when `wordWrap`) within `widthMm`.
    double heightMm(const FontSpec& font, const QString& text, double widthMm, bool wordWrap);
    /// Width of the widest line and height in millimetres of `text` laid out as heightMm() lays it.
    QSizeF sizeMm(const FontSpec& font, const QString& text, double widthMm, bool wordWrap);
    /// Width in millimetres of `text` on one line.
    double lineWidthMm(const FontSpec& font, const QString& text);

private:
    const QFontMetricsF& metrics(const FontSpec& font);

    QImage device_;
    std::vector<std::pair<FontSpec, std::unique_ptr<QFontMetricsF>>> cache_;
};

} // namespace report
