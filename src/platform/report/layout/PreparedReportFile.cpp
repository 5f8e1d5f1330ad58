#include "platform/report/layout/PreparedReportFile.h"

#include "platform/runtime/Errors.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace report {

namespace {

constexpr auto kStreamVersion = QDataStream::Qt_6_4;

QDataStream& operator<<(QDataStream& out, const FontSpec& font) {
    return out << font.family << qint32(font.height) << font.bold << font.italic << font.underline
               << font.color;
}

QDataStream& operator<<(QDataStream& out, const TextItem& item) {
    return out << item.rect << item.text << quint16(item.font) << quint8(item.hAlign) << quint8(item.vAlign)
               << quint8(item.frames) << item.frameWidth << item.gapPx << item.fill << item.frameColor
               << item.wordWrap;
}

QDataStream& operator<<(QDataStream& out, const LineItem& item) {
    return out << item.from << item.to << item.widthPx << item.color;
}

QDataStream& operator<<(QDataStream& out, const ImageItem& item) {
    return out << item.rect << quint32(item.image) << item.center << item.keepAspect;
}

template <typename T> void writeList(QDataStream& out, const std::vector<T>& items) {
    out << quint32(items.size());
    for (const T& item : items)
        out << item;
}

/// Reads with checks: every count and index is validated before it is trusted, so a damaged file
/// gives a ParseError, never a huge allocation or an out-of-range index later in a renderer.
class Reader {
public:
    Reader(QIODevice& device, const QString& where)
        : in_(&device)
        , where_(where) {
        in_.setVersion(kStreamVersion);
    }

    PreparedReport report() {
        quint32 magic = 0, version = 0;
        in_ >> magic >> version;
        check(magic == PreparedReportFile::kMagic, QStringLiteral("no es un informe preparado"));
        check(version >= 1 && version <= PreparedReportFile::kVersion,
              QStringLiteral("versión %1 del formato no admitida").arg(version));
        PreparedReport result;
        readList(result.fonts, [this](FontSpec& f) { font(f); });
        readList(result.images, [this](QImage& image) { in_ >> image; });
        readList(result.pages, [this, &result](PreparedPage& p) { page(p, result); });
        return result;
    }

private:
    void check(bool condition, const QString& detail) const {
        if (!condition || in_.status() != QDataStream::Ok)
            throw platform::ParseError(QStringLiteral("Archivo de informe preparado no válido: ") + detail,
                                       where_);
    }

    template <typename T, typename ReadOne> void readList(std::vector<T>& items, ReadOne readOne) {
        quint32 count = 0;
        in_ >> count;
        check(true, QStringLiteral("archivo incompleto"));
        // Grow as items arrive: a damaged count must not reserve gigabytes.
        for (quint32 i = 0; i < count; ++i) {
            items.emplace_back();
            readOne(items.back());
            check(true, QStringLiteral("archivo incompleto"));
        }
    }

    void font(FontSpec& font) {
        qint32 height = 0;
        in_ >> font.family >> height >> font.bold >> font.italic >> font.underline >> font.color;
        font.height = height;
    }

    void page(PreparedPage& page, const PreparedReport& report) {
        in_ >> page.size >> page.printable;
        readList(page.texts, [this, &report](TextItem& t) { text(t, report); });
        readList(page.lines, [this](LineItem& l) { in_ >> l.from >> l.to >> l.widthPx >> l.color; });
        readList(page.images, [this, &report](ImageItem& i) { image(i, report); });
    }

    void text(TextItem& item, const PreparedReport& report) {
        quint16 font = 0;
        quint8 hAlign = 0, vAlign = 0, frames = 0;
        in_ >> item.rect >> item.text >> font >> hAlign >> vAlign >> frames >> item.frameWidth >>
            item.gapPx >> item.fill >> item.frameColor >> item.wordWrap;
        check(font < report.fonts.size(), QStringLiteral("un texto usa una fuente que no existe"));
        check(hAlign <= quint8(HAlign::Justify) && vAlign <= quint8(VAlign::Bottom) && frames <= FrameAll,
              QStringLiteral("alineación o marco desconocidos"));
        item.font = font;
        item.hAlign = HAlign(hAlign);
        item.vAlign = VAlign(vAlign);
        item.frames = frames;
    }

    void image(ImageItem& item, const PreparedReport& report) {
        quint32 index = 0;
        in_ >> item.rect >> index >> item.center >> item.keepAspect;
        check(index < report.images.size(), QStringLiteral("una imagen que no existe"));
        item.image = index;
    }

    QDataStream in_;
    QString where_;
};

} // namespace

void PreparedReportFile::write(const PreparedReport& report, QIODevice& device) {
    QDataStream out(&device);
    out.setVersion(kStreamVersion);
    out << kMagic << kVersion;
    writeList(out, report.fonts);
    writeList(out, report.images);
    out << quint32(report.pages.size());
    for (const PreparedPage& page : report.pages) {
        out << page.size << page.printable;
        writeList(out, page.texts);
        writeList(out, page.lines);
        writeList(out, page.images);
    }
}

PreparedReport PreparedReportFile::read(QIODevice& device, const QString& where) {
    return Reader(device, where).report();
}

void PreparedReportFile::save(const PreparedReport& report, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw platform::Error(QStringLiteral("No se pudo escribir %1: %2").arg(path, file.errorString()));
    write(report, file);
    if (!file.commit())
        throw platform::Error(QStringLiteral("No se pudo escribir %1: %2").arg(path, file.errorString()));
}

PreparedReport PreparedReportFile::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("No se pudo abrir %1: %2").arg(path, file.errorString()));
    PreparedReport report = read(file, path);
    if (!file.atEnd())
        throw platform::ParseError(QStringLiteral("Archivo de informe preparado no válido: datos sobrantes"),
                                   path);
    return report;
}

} // namespace report
