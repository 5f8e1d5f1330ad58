/*
 * Paints hand-built prepared pages into in-memory images and judges them by reading pixels back,
 * so no stored reference picture is needed. The painting tests fill a PreparedReport and pass it
 * to render() with a resolution, then probe the image through at() and darkPixels(). Probes are
 * written in page millimetres, so at() must get the same dpi as render(). The last test paints
 * nothing and checks only the font conversion.
 */
#include "SampleReports.h"
#include "platform/report/render/RenderPagePainter.h"

#include <QFontInfo>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using report::PagePainter;

// A page rendered at `dpi` onto white, as the preview and the PNG checks see it.
QImage render(const report::PreparedReport& prepared, double dpi) {
    // Only the first page is drawn, so the report must hold at least one.
    const report::PreparedPage& page = prepared.pages.front();
    const double dotsPerMm = dpi / 25.4;
    QImage image(QSize(int(page.size.width() * dotsPerMm), int(page.size.height() * dotsPerMm)),
                 QImage::Format_RGB32);
    // Set before the painter opens on the image, since Qt turns point sizes into pixels through
    // the device's resolution.
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter(prepared).paint(painter, page, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

// Truncates to a whole pixel: at 96 dpi, (70, 60) mm gives 264.57 and 226.77, so pixel (264, 226).
QPoint at(double xMm, double yMm, double dpi) {
    return QPoint(int(xMm * dpi / 25.4), int(yMm * dpi / 25.4));
}

// Both edges count, because QRect's bottom() and right() are the last pixels inside it. The area
// must lie within the image.
int darkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

TEST(PagePainterTest, FillsFramesAndTextLandWhereThePageSaysAtAnyResolution) {
    report::PreparedReport prepared;
    prepared.fonts.push_back(report::FontSpec{});
    report::PreparedPage page = sample::letterPage();
    page.texts.push_back(sample::box({40, 50, 60, 20}, QString(), report::FrameAll, QColor(147, 179, 238)));
    page.texts.push_back(sample::box({40, 100, 60, 6}, QStringLiteral("Descripción"), report::FrameNone));
    page.texts.back().hAlign = report::HAlign::Right;
    prepared.pages.push_back(page);

    for (const double dpi : {96.0, 200.0}) {
        const QImage image = render(prepared, dpi);
        EXPECT_EQ(image.pixelColor(at(70, 60, dpi)), QColor(147, 179, 238)) << dpi;
        EXPECT_EQ(image.pixelColor(at(38, 60, dpi)), QColor(Qt::white)) << dpi;
        EXPECT_EQ(image.pixelColor(at(102, 60, dpi)), QColor(Qt::white)) << dpi;
        // The fill has a grey value of 177, so a result under 80 can come only from the frame.
        EXPECT_LT(qGray(image.pixel(at(40, 60, dpi))), 80) << "left frame at " << dpi;
        EXPECT_LT(qGray(image.pixel(at(70, 70, dpi))), 80) << "bottom frame at " << dpi;
        // Right-aligned text: ink in the right half of its box, none in the left half or outside.
        const QRect rightHalf(at(70, 100, dpi), at(100, 106, dpi));
        // Stops 1 mm short of the middle of the 40 to 100 mm box, which keeps the two halves
        // apart.
        const QRect leftHalf(at(40, 100, dpi), at(69, 106, dpi));
        const QRect below(at(40, 107, dpi), at(100, 115, dpi));
        EXPECT_GT(darkPixels(image, rightHalf), 10) << dpi;
        EXPECT_EQ(darkPixels(image, leftHalf), 0) << dpi;
        EXPECT_EQ(darkPixels(image, below), 0) << dpi;
    }
}

TEST(PagePainterTest, LongTextWrapsInsideItsBoxMinusTheGap) {
    report::PreparedReport prepared;
    prepared.fonts.push_back(report::FontSpec{});
    report::PreparedPage page = sample::letterPage();
    page.texts.push_back(sample::box({40, 50, 30, 30},
                                     QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez"),
                                     report::FrameNone));
    page.texts.back().gapPx = 8;
    prepared.pages.push_back(page);
    const double dpi = 200;
    const QImage image = render(prepared, dpi);
    const double gapMm = 8 * report::kMmPerPixel;
    // This strip starts 6 mm below the top of the box, where only a wrapped line leaves ink.
    EXPECT_GT(darkPixels(image, QRect(at(40, 56, dpi), at(70, 60, dpi))), 10) << "no second line";
    // The 0.3 mm allowance is a little over two pixels at 200 dpi, room for rounding and smoothed
    // edges.
    EXPECT_EQ(darkPixels(image, QRect(at(40, 50, dpi), at(40 + gapMm - 0.3, 80, dpi))), 0)
        << "ink in the left gap";
    // Runs 5 mm past the box's right edge at 70 mm, so text that fails to wrap is caught too.
    EXPECT_EQ(darkPixels(image, QRect(at(70 - gapMm + 0.3, 50, dpi), at(75, 80, dpi))), 0)
        << "ink in the right gap";
}

TEST(PagePainterTest, PicturesAreCentredAndKeepTheirAspect) {
    report::PreparedReport prepared;
    QImage wide(40, 20, QImage::Format_RGB32);
    wide.fill(QColor(200, 0, 0));
    prepared.images.push_back(wide);
    report::PreparedPage page = sample::letterPage();
    // The 0 is the picture's index in prepared.images. A 2:1 picture in a 40 mm square fills 40 x
    // 20 mm, from y = 60 to y = 80.
    page.images.push_back({QRectF(50, 50, 40, 40), 0, true, true});
    prepared.pages.push_back(page);
    const double dpi = 96;
    const QImage image = render(prepared, dpi);
    EXPECT_EQ(image.pixelColor(at(70, 70, dpi)), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(at(52, 62, dpi)), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(at(70, 55, dpi)), QColor(Qt::white)) << "stretched to the box";
    EXPECT_EQ(image.pixelColor(at(70, 85, dpi)), QColor(Qt::white));
}

TEST(PagePainterTest, ArialMinusElevenIsAboutEightPointsOfLiberationSans) {
    const QFont font = PagePainter::qtFont(report::FontSpec{}, 96 / 25.4, 96);
    // 11 pixels at 96 dpi are 11 * 72 / 96 = 8.25 points; the height of -9 below gives 6.75 the
    // same way.
    EXPECT_NEAR(font.pointSizeF(), 8.25, 0.01);
    // QFontInfo reports the font actually matched, not the one requested, so Liberation Sans must
    // be installed.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    // The same em on a 300 dpi device drawn in device pixels.
    EXPECT_NEAR(PagePainter::qtFont(report::FontSpec{}, 300 / 25.4, 300).pointSizeF(), 8.25, 0.01);
    report::FontSpec small;
    small.height = -9;
    EXPECT_NEAR(PagePainter::qtFont(small, 96 / 25.4, 96).pointSizeF(), 6.75, 0.01);
}

} // namespace
