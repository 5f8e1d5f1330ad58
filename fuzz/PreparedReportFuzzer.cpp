// The prepared-report reader: any bytes either load or raise the file's ParseError. A loaded report
// holds only what its renderers can use (fonts and pictures that exist, finite paper-scale geometry),
// and its pages paint.

#include "FuzzSupport.h"
#include "platform/report/layout/PreparedReportFile.h"
#include "platform/report/render/RenderPagePainter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <optional>

namespace {

constexpr double kMaxPageMm = 5000;
constexpr int kPagesPainted = 3;

std::optional<report::PreparedReport> load(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        return report::PreparedReportFile::read(buffer, QStringLiteral("fuzz.wxp"));
    } catch (const platform::ParseError& error) {
        fuzz::checkError(error, "a rejected file says why", false);
        if (!error.message().startsWith(QStringLiteral("Archivo de informe preparado no válido")))
            fuzz::fail("a rejected file is the file's error", error.message());
        return std::nullopt;
    }
}

void requireWithin(const QRectF& rect, const char* what) {
    for (double v : {rect.x(), rect.y(), rect.width(), rect.height()})
        if (!std::isfinite(v) || std::abs(v) > kMaxPageMm)
            fuzz::fail(what, QString::number(v));
}

void checkValues(const report::PreparedReport& prepared) {
    for (const report::PreparedPage& page : prepared.pages) {
        requireWithin(QRectF(QPointF(), page.size), "page sizes are of paper scale");
        requireWithin(page.printable, "printable areas are of paper scale");
        for (const report::TextItem& item : page.texts) {
            requireWithin(item.rect, "texts lie within paper scale");
            if (item.font >= prepared.fonts.size())
                fuzz::fail("texts use fonts that exist", QString::number(item.font));
        }
        for (const report::ImageItem& item : page.images) {
            requireWithin(item.rect, "pictures lie within paper scale");
            if (item.image >= prepared.images.size())
                fuzz::fail("pictures that exist", QString::number(item.image));
        }
    }
}

// The first pages painted small, as the preview's thumbnails would be: boxes, fills, frames, lines and
// pictures at whatever geometry the file holds. Texts are left out: each new family, size or script
// only grows fontconfig's caches for the life of the process, which the leak check takes for a leak.
void paint(const report::PreparedReport& prepared) {
    QImage target(60, 80, QImage::Format_ARGB32);
    report::PagePainter painter(prepared);
    for (std::size_t i = 0; i < prepared.pages.size() && i < kPagesPainted; ++i) {
        report::PreparedPage page = prepared.pages[i];
        for (std::size_t t = 0; t < page.texts.size(); ++t)
            page.texts[t].text.clear();
        target.fill(Qt::white);
        QPainter device(&target);
        painter.paint(device, page, QRectF(0, 0, 60, 80));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const std::optional<report::PreparedReport> prepared = load(bytes);
        if (!prepared)
            return 0;
        checkValues(*prepared);
        paint(*prepared);
    } catch (...) {
        fuzz::failUnexpected("prepared-report files raise only the file's error");
    }
    return 0;
}
