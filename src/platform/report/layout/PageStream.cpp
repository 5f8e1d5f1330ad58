/*
 * Writes pages, their items and fonts to a data stream field by field, with enums and integers
 * cast to fixed widths so that their size does not hang on the C++ types. Field order is part of
 * the format, as no names are written.
 */
#include "platform/report/layout/PageStream.h"

namespace report {

QDataStream& operator<<(QDataStream& out, const TextItem& item) {
    // The float fields go out at the stream's floating-point precision, which is double unless set
    // otherwise.
    return out << item.rect << item.text << quint16(item.font) << quint8(item.hAlign) << quint8(item.vAlign)
               << quint8(item.frames) << item.frameWidth << item.gapPx << item.fill << item.frameColor
               << item.wordWrap << quint8(item.band);
}

QDataStream& operator<<(QDataStream& out, const LineItem& item) {
    return out << item.from << item.to << item.widthPx << item.color << quint8(item.band);
}

QDataStream& operator<<(QDataStream& out, const ImageItem& item) {
    return out << item.rect << quint32(item.image) << item.center << item.keepAspect << quint8(item.band);
}

QDataStream& operator<<(QDataStream& out, const FontSpec& font) {
    return out << font.family << qint32(font.height) << font.bold << font.italic << font.underline
               << font.color;
}

void writePage(QDataStream& out, const PreparedPage& page) {
    out << page.size << page.printable;
    writeList(out, page.texts);
    writeList(out, page.lines);
    writeList(out, page.images);
}

} // namespace report
