/*
 * Builds a prepared report directly in memory, with no report engine or data set behind it: pages
 * of positioned texts, a logo and a rule, in millimetres. chainReport sets up the fonts and the
 * picture that page items refer to by index, then walks the chains downward and starts a page
 * whenever the next chain would not fit whole. newPage supplies the header and footer and addChain
 * the body, both making their boxes through text(). The output depends only on the two counts, so
 * repeated runs get identical pages.
 */
#include "SyntheticReport.h"

namespace bench {

namespace {

constexpr double kLeft = 10;
constexpr double kTop = 10;
// The body begins 1 mm under the header rule, which newPage draws at kTop + 22 = 32 mm.
constexpr double kBodyTop = kTop + 23;
// Letter height less the bottom margin and 6 mm for the footer, 263.4 mm: chains must end by here,
// and the footer texts start here.
constexpr double kBodyBottom = 279.4 - 10 - 6;

// Indexes into PreparedReport::fonts, so they must follow the order in which chainReport pushes
// the fonts.
struct Fonts {
    std::uint16_t regular, bold, small, italic;
};

// x counts from the left margin but y from the top of the paper, so callers add kTop or a body
// position themselves.
report::TextItem text(double x, double y, double w, double h, QString value, std::uint16_t font, bool framed,
                      QColor fill = {}) {
    report::TextItem item;
    item.rect = QRectF(kLeft + x, y, w, h);
    item.text = std::move(value);
    item.font = font;
    item.frames = framed ? report::FrameAll : report::FrameNone;
    item.fill = fill;
    item.gapPx = framed ? 3 : 2;
    return item;
}

report::PreparedPage newPage(int number, const Fonts& f) {
    report::PreparedPage page;
    page.size = QSizeF(215.9, 279.4);
    page.printable = QRectF(10, 10, 195.9, 259.4);
    // Index 0 is the logo, the single picture chainReport stores, shared by all pages. Its 92 by
    // 84 pixels in 23 by 21 mm give 4 pixels per millimetre both ways, so its proportions are
    // kept.
    page.images.push_back({QRectF(kLeft, kTop + 0.26, 23, 21), 0, true, true});
    const double y = kTop;
    auto& t = page.texts;
    t.push_back(
        text(24.15, y + 3.91, 171.5, 8.18, QStringLiteral("Industrias Peñalolén C.A."), f.bold, false));
    t.push_back(text(24.15, y + 8.74, 108, 4, QStringLiteral("Cadena de Traslados"), f.regular, false));
    t.push_back(text(24.15, y + 13.15, 108, 7, QString(), f.regular, false));
    t.push_back(text(133.09, y + 8.94, 9, 4, QStringLiteral("NIT:"), f.bold, false));
    t.push_back(text(142.03, y + 8.94, 26, 4, QStringLiteral("J-12345678-9"), f.bold, false));
    t.push_back(text(170.74, y + 8.67, 10, 4, QStringLiteral("Página:"), f.small, false));
    t.push_back(text(180.62, y + 8.67, 15, 4, QString::number(number), f.small, false));
    t.push_back(text(170.74, y + 12.61, 10, 4, QStringLiteral("Fecha:"), f.small, false));
    t.push_back(text(180.62, y + 12.61, 15, 4, QStringLiteral("22/12/2026"), f.small, false));
    t.push_back(text(170.74, y + 16.82, 10, 4, QStringLiteral("Hora:"), f.small, false));
    t.push_back(text(180.62, y + 16.82, 15, 4, QStringLiteral("03:31 pm"), f.small, false));
    page.lines.push_back({QPointF(kLeft, y + 22), QPointF(kLeft + 195.9, y + 22), 2, Qt::black});
    const double footer = kBodyBottom;
    t.push_back(text(1.91, footer, 11, 4, QStringLiteral("Wendax:"), f.italic, false));
    t.push_back(text(13.91, footer, 19, 4, QStringLiteral("NMTIVAR"), f.regular, false));
    t.push_back(text(36.50, footer, 12, 4, QStringLiteral("Usuario:"), f.italic, false));
    t.push_back(text(49.50, footer, 46, 4, QStringLiteral("ADMIN"), f.regular, false));
    t.push_back(text(101, footer, 21, 4, QStringLiteral("Fecha Formato:"), f.italic, false));
    t.push_back(text(125, footer, 21, 4, QStringLiteral("dd/MM/yyyy"), f.regular, false));
    t.push_back(text(178, footer, 17, 4, QStringLiteral("Orvane Works"), f.italic, false));
    return page;
}

// One chain: caption row, value row, line headings and its lines, from `y` down.
void addChain(report::PageItems<report::TextItem>& t, double y, int m, int details, const Fonts& f) {
    const QColor caption(147, 179, 238);
    const QColor heading(182, 203, 243);
    t.push_back(text(4, y + 2, 21, 4, QStringLiteral("Cadena"), f.bold, true, caption));
    t.push_back(text(25, y + 2, 150, 4, QStringLiteral("Descripción"), f.bold, true, caption));
    t.push_back(text(175, y + 2, 15, 4, QStringLiteral("Ejecutado"), f.bold, true, caption));
    t.push_back(text(4, y + 6, 21, 4, QString::number(m + 1), f.regular, true));
    t.push_back(text(25, y + 6, 150, 4,
                     QStringLiteral("Traslado de personal a la sede de Mérida nº %1").arg(m + 1), f.regular,
                     true));
    t.push_back(
        text(175, y + 6, 15, 4, m % 3 ? QStringLiteral("NO") : QStringLiteral("SI"), f.regular, true));
    // Centres the box just pushed, so it must stay right behind that push_back.
    t.back().hAlign = report::HAlign::Center;
    // This 13, the 5 after the headings and 4 per line must add up to blockHeight in chainReport,
    // or chains would overlap or run into the footer.
    y += 13;
    t.push_back(text(15, y + 1, 15, 4, QStringLiteral("Orden"), f.regular, true, heading));
    t.push_back(text(30, y + 1, 27, 4, QStringLiteral("Identificación"), f.regular, true, heading));
    t.push_back(text(57, y + 1, 106, 4, QStringLiteral("Nombre"), f.regular, true, heading));
    t.push_back(text(163, y + 1, 17, 4, QStringLiteral("Contrato"), f.regular, true, heading));
    y += 5;
    for (int d = 0; d < details; ++d, y += 4) {
        t.push_back(text(15, y, 15, 4, QString::number(d), f.regular, true));
        // Numbers stay distinct for up to ten lines a chain: chain m = 1 starts at 10000010, which
        // an eleventh line of chain 0 would repeat.
        t.push_back(text(30, y, 27, 4, QString::number(10000000 + m * 10 + d), f.regular, true));
        t.push_back(text(57, y, 106, 4, QStringLiteral("Muñoz Pérez José Ángel"), f.regular, true));
        t.push_back(text(163, y, 17, 4, QString::number(1 + d % 3), f.regular, true));
    }
}

} // namespace

report::PreparedReport chainReport(int masters, int details) {
    report::PreparedReport prepared;
    report::FontSpec fontSpec;
    prepared.fonts.push_back(fontSpec);
    fontSpec.bold = true;
    prepared.fonts.push_back(fontSpec);
    // Clears bold, which would otherwise carry over into the small font.
    fontSpec = {};
    fontSpec.height = -9;
    prepared.fonts.push_back(fontSpec);
    fontSpec = {};
    fontSpec.italic = true;
    prepared.fonts.push_back(fontSpec);
    const Fonts fonts{0, 1, 2, 3};
    QImage logo(92, 84, QImage::Format_RGB32);
    logo.fill(QColor(30, 60, 140));
    prepared.images.push_back(logo);

    const double blockHeight = 13 + 5 + 4.0 * details;
    // Made before the loop, so a report of no chains still has one page with its header and
    // footer.
    prepared.pages.push_back(newPage(1, fonts));
    double y = kBodyTop;
    for (int m = 0; m < masters; ++m, y += blockHeight) {
        // With 10 lines a block is 58 mm: chains start at 33, 91 and 149, and a fourth at 207
        // would end at 265, past 263.4. Up to 53 lines fit on an empty page.
        if (y + blockHeight > kBodyBottom) {
            prepared.pages.push_back(newPage(int(prepared.pages.size()) + 1, fonts));
            y = kBodyTop;
        }
        addChain(prepared.pages.back().texts, y, m, details, fonts);
    }
    return prepared;
}

} // namespace bench
