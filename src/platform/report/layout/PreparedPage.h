#pragma once
// Report engine, layout and prepared pages: FontSpec, FrameSide, HAlign, PageBand, VAlign, TextItem,
// LineItem, ImageItem, PreparedPage.

#include "platform/report/layout/PageItems.h"
#include "platform/runtime/Export.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace report {

/// A font as the template stores it: family, height in pixels at 96 dpi (negative: character height
/// without internal leading, as stored), style and colour.
struct WX_EXPORT FontSpec {
    QString family = QStringLiteral("Arial");
    int height = -11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    /// Point size the height stands for (a height of -11 is about 8 points).
    double pointSize() const;
    /// The Qt font renderers draw with and the layout measures with (Arial resolves to its metric twin).
    QFont toQFont() const;
    bool operator==(const FontSpec&) const = default;
};

/// Which sides of a box carry a frame line.
enum FrameSide : std::uint8_t {
    FrameNone = 0,
    FrameLeft = 1,
    FrameRight = 2,
    FrameTop = 4,
    FrameBottom = 8,
    FrameAll = 15
};

enum class HAlign : std::uint8_t { Left, Center, Right, Justify };

/// The band an item of a prepared page came from: page headers (with the objects placed on the page
/// itself) and page footers repeat on every page, and an export may print them once.
enum class PageBand : std::uint8_t { Body, Header, Footer };
enum class VAlign : std::uint8_t { Top, Center, Bottom };

/// A positioned text box of a prepared page; all lengths in millimetres from the page's top-left corner.
struct TextItem {
    QRectF rect;
    QString text;
    std::uint16_t font = 0; // index into PreparedReport::fonts
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    std::uint8_t frames = FrameNone;
    float frameWidth = 1.0f; // in pixels at 96 dpi, as the template stores it
    float gapPx = 2.0f;      // inner horizontal gap in pixels at 96 dpi
    QColor fill;             // invalid: no fill
    QColor frameColor = Qt::black;
    bool wordWrap = true;
    PageBand band = PageBand::Body;
};

/// A straight line of a prepared page, in millimetres.
struct LineItem {
    QPointF from;
    QPointF to;
    float widthPx = 1.0f;
    QColor color = Qt::black;
    PageBand band = PageBand::Body;
};

/// A picture of a prepared page; the image is stored once in PreparedReport::images.
struct ImageItem {
    QRectF rect;
    std::uint32_t image = 0;
    bool center = true;
    bool keepAspect = true;
    PageBand band = PageBand::Body;
};

/// Whether two items are the same bit for bit (Qt's own comparison of rectangles is fuzzy).
WX_EXPORT bool identical(const TextItem& a, const TextItem& b);
WX_EXPORT bool identical(const LineItem& a, const LineItem& b);
WX_EXPORT bool identical(const ImageItem& a, const ImageItem& b);
/// Whether two texts are drawn alike but for their box and their words.
WX_EXPORT bool identicalStyle(const TextItem& a, const TextItem& b);

/// One page of positioned primitives, ready for any renderer. The items a page header or footer repeats
/// are shared with the other pages that show them alike (see PageItems).
struct PreparedPage {
    QSizeF size;      // paper size in millimetres
    QRectF printable; // page minus margins, in millimetres
    PageItems<TextItem> texts;
    PageItems<LineItem> lines;
    PageItems<ImageItem> images;
};

} // namespace report
