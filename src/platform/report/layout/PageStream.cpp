#include "platform/report/layout/PageStream.h"

namespace report {

namespace {

template <typename Enum> Enum readEnum(QDataStream& in) {
    quint8 value = 0;
    in >> value;
    return Enum(value);
}

void readItem(QDataStream& in, TextItem& item) {
    quint16 font = 0;
    in >> item.rect >> item.text >> font;
    item.font = font;
    item.hAlign = readEnum<HAlign>(in);
    item.vAlign = readEnum<VAlign>(in);
    item.frames = readEnum<std::uint8_t>(in);
    in >> item.frameWidth >> item.gapPx >> item.fill >> item.frameColor >> item.wordWrap;
    item.band = readEnum<PageBand>(in);
}

void readItem(QDataStream& in, LineItem& item) {
    in >> item.from >> item.to >> item.widthPx >> item.color;
    item.band = readEnum<PageBand>(in);
}

void readItem(QDataStream& in, ImageItem& item) {
    quint32 image = 0;
    in >> item.rect >> image >> item.center >> item.keepAspect;
    item.image = image;
    item.band = readEnum<PageBand>(in);
}

template <typename T> void readList(QDataStream& in, std::vector<T>& items) {
    quint32 count = 0;
    in >> count;
    items.resize(count);
    for (T& item : items)
        readItem(in, item);
}

} // namespace

QDataStream& operator<<(QDataStream& out, const TextItem& item) {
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

void readWrittenPage(QDataStream& in, PreparedPage& page) {
    in >> page.size >> page.printable;
    readList(in, page.texts);
    readList(in, page.lines);
    readList(in, page.images);
}

} // namespace report
