#include "platform/report/layout/PreparedReportFile.h"

#include "platform/report/layout/PageList.h"
#include "platform/report/layout/PageStream.h"
#include "platform/runtime/Errors.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace report {

namespace {

constexpr auto kStreamVersion = kPageStreamVersion;

// What a file may declare. A prepared page is paper, so its sides stay within a few metres; a font
// within a poster's letters; a picture is decoded at most at the size it is shown, and what the
// pictures declare is bounded before any is decoded, so a small file cannot make the reader hold
// gigabytes.
constexpr double kMaxPageMm = 5000;
constexpr int kMaxFontPx = 1000;
constexpr double kMaxLinePx = 1000;
constexpr quint64 kMaxPicturePixels = 48ull * 1000 * 1000;
constexpr quint64 kMaxPicturesPixels = 128ull * 1000 * 1000;
constexpr double kPictureDpi = 300; // print quality; the preview's largest zoom is close to it
constexpr qint64 kReadBlock = 64 * 1024;
// What opening one file may cost in memory, whatever it declares: its items, its pictures as stored,
// the pictures kept at the size they are shown, and the largest one while it is decoded whole.
constexpr qint64 kMaxFileMemory = qint64(256) << 20;

bool finiteWithin(double value, double limit) {
    return std::isfinite(value) && std::abs(value) <= limit;
}

bool finiteWithin(const QRectF& rect) {
    return finiteWithin(rect.x(), kMaxPageMm) && finiteWithin(rect.y(), kMaxPageMm) &&
           finiteWithin(rect.width(), kMaxPageMm) && finiteWithin(rect.height(), kMaxPageMm);
}

bool finiteWithin(const QPointF& point) {
    return finiteWithin(point.x(), kMaxPageMm) && finiteWithin(point.y(), kMaxPageMm);
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

/// Reads with checks: every count and index is validated before it is trusted, so a damaged file
/// gives a ParseError, never a huge allocation or an out-of-range index later in a renderer.
class Reader {
public:
    Reader(QIODevice& device, const QString& where)
        : device_(device)
        , in_(&device)
        , where_(where) {
        in_.setVersion(kStreamVersion);
    }

    PreparedReport report() {
        quint32 magic = 0;
        in_ >> magic >> version_;
        check(magic == PreparedReportFile::kMagic, QStringLiteral("no es un informe preparado"));
        check(version_ >= 1 && version_ <= PreparedReportFile::kVersion,
              QStringLiteral("versión %1 del formato no admitida").arg(version_));
        PreparedReport result;
        readList(result.fonts, [this](FontSpec& f) { font(f); });
        fontCount_ = result.fonts.size();
        std::vector<Picture> pictures;
        readList(pictures, [this](Picture& picture) { readPicture(picture); });
        readList(result.pages, [this, &pictures](PreparedPage& p) { page(p, pictures); });
        chargeDecoding(pictures);
        result.images.reserve(pictures.size());
        for (const Picture& picture : pictures)
            result.images.push_back(decode(picture));
        return result;
    }

private:
    /// A picture as the file holds it (PNG), decoded only once the pages tell the size it is shown at.
    struct Picture {
        QByteArray png;
        QSize declared;
        int bytesPerPixel = 4; // as Qt decodes it: 8 for 16 bits a sample
        double shownScale = 0; // the largest share of its pixels any page shows; 0: not shown

        QSize shown() const {
            return (QSizeF(declared) * shownScale).toSize().expandedTo(QSize(1, 1)).boundedTo(declared);
        }
    };

    // The pages go into a list that keeps only its budget and its last few pages in memory, the rest
    // in a temporary file: what they cost is bounded by that, not by how many the file holds.
    qint64 pagesMemory() const {
        const qint64 largest = std::max(largestPage_, pageBytes_);
        return std::min(pagesBytes_ + pageBytes_,
                        qint64(PageList::kDefaultBudget) + qint64(PageList::kKeptPages) * largest);
    }

    void charge(qint64 bytes) {
        (inPage_ ? pageBytes_ : memory_) += bytes;
        if (memory_ + pagesMemory() > kMaxFileMemory)
            throw platform::ParseError(
                QStringLiteral("Archivo de informe preparado no válido: abrirlo necesitaría más de %1 MB de "
                               "memoria, el límite de un informe preparado")
                    .arg(kMaxFileMemory >> 20),
                where_);
    }

    // Each picture is kept at the size it is shown, and decoded whole first (Qt's PNG reader does not
    // scale while it reads): the largest whole one is held beside every kept one.
    void chargeDecoding(const std::vector<Picture>& pictures) {
        qint64 largestWhole = 0;
        for (const Picture& picture : pictures) {
            if (picture.png.isEmpty() || picture.shownScale <= 0)
                continue;
            const QSize shown = picture.shown();
            charge(qint64(shown.width()) * shown.height() * picture.bytesPerPixel);
            if (shown != picture.declared)
                largestWhole = std::max(largestWhole, qint64(picture.declared.width()) *
                                                          picture.declared.height() * picture.bytesPerPixel);
        }
        charge(largestWhole);
    }

    void check(bool condition, const QString& detail) const {
        if (!condition || in_.status() != QDataStream::Ok)
            throw platform::ParseError(QStringLiteral("Archivo de informe preparado no válido: ") + detail,
                                       where_);
    }

    template <typename List, typename ReadOne> void readList(List& items, ReadOne readOne) {
        quint32 count = 0;
        in_ >> count;
        check(true, QStringLiteral("archivo incompleto"));
        // Grow as items arrive: a damaged count must not reserve gigabytes.
        for (quint32 i = 0; i < count; ++i) {
            charge(qint64(sizeof(std::decay_t<decltype(items.back())>)));
            items.emplace_back();
            readOne(items.back());
            check(true, QStringLiteral("archivo incompleto"));
        }
    }

    void font(FontSpec& font) {
        qint32 height = 0;
        readText(font.family);
        in_ >> height >> font.bold >> font.italic >> font.underline;
        font.color = color();
        check(std::abs(qint64(height)) <= kMaxFontPx, QStringLiteral("una fuente de tamaño desmedido"));
        font.height = height;
    }

    // Qt takes a stored colour's kind on trust (an unknown one is undefined behaviour), so the bytes are
    // checked first: the engine only writes plain RGB colours and "no colour".
    QColor color() {
        constexpr int kStoredColour = 11; // kind, then alpha, red, green, blue and padding in 16 bits each
        const QByteArray stored = device_.read(kStoredColour);
        check(stored.size() == kStoredColour, QStringLiteral("archivo incompleto"));
        const int colourKind = qint8(stored.front());
        check(colourKind == int(QColor::Invalid) || colourKind == int(QColor::Rgb),
              QStringLiteral("un color desconocido"));
        QDataStream colour(stored);
        colour.setVersion(kStreamVersion);
        QColor result;
        colour >> result;
        return result;
    }

    PageBand band() {
        quint8 value = 0;
        if (version_ >= 2)
            in_ >> value;
        check(value <= quint8(PageBand::Footer), QStringLiteral("banda desconocida"));
        return PageBand(value);
    }

    void page(PreparedPage& page, std::vector<Picture>& pictures) {
        in_ >> page.size >> page.printable;
        check(page.size.width() > 0 && page.size.height() > 0 && page.size.width() <= kMaxPageMm &&
                  page.size.height() <= kMaxPageMm && finiteWithin(page.printable),
              QStringLiteral("una página de tamaño desmedido"));
        inPage_ = true;
        readList(page.texts, [this](TextItem& t) { text(t); });
        readList(page.lines, [this](LineItem& l) { line(l); });
        readList(page.images, [this, &pictures](ImageItem& i) { image(i, pictures); });
        inPage_ = false;
        largestPage_ = std::max(largestPage_, pageBytes_);
        pagesBytes_ += std::exchange(pageBytes_, 0);
    }

    // Charged at the length the file declares, before Qt allocates it.
    void readText(QString& text) {
        const QByteArray declared = device_.peek(4);
        check(declared.size() == 4, QStringLiteral("archivo incompleto"));
        const quint32 bytes = bigEndian32(declared, 0);
        if (bytes != 0xFFFFFFFFu) // a null string
            charge(bytes);
        in_ >> text;
    }

    void text(TextItem& item) {
        quint16 font = 0;
        quint8 hAlign = 0, vAlign = 0, frames = 0;
        in_ >> item.rect;
        readText(item.text);
        in_ >> font >> hAlign >> vAlign >> frames >> item.frameWidth >> item.gapPx;
        item.fill = color();
        item.frameColor = color();
        in_ >> item.wordWrap;
        item.band = band();
        check(font < fontCount_, QStringLiteral("un texto usa una fuente que no existe"));
        check(hAlign <= quint8(HAlign::Justify) && vAlign <= quint8(VAlign::Bottom) && frames <= FrameAll,
              QStringLiteral("alineación o marco desconocidos"));
        check(finiteWithin(item.rect) && finiteWithin(item.frameWidth, kMaxLinePx) &&
                  finiteWithin(item.gapPx, kMaxLinePx),
              QStringLiteral("un texto fuera de la página"));
        item.font = font;
        item.hAlign = HAlign(hAlign);
        item.vAlign = VAlign(vAlign);
        item.frames = frames;
    }

    void line(LineItem& item) {
        in_ >> item.from >> item.to >> item.widthPx;
        item.color = color();
        item.band = band();
        check(finiteWithin(item.from) && finiteWithin(item.to) && finiteWithin(item.widthPx, kMaxLinePx),
              QStringLiteral("una línea fuera de la página"));
    }

    void image(ImageItem& item, std::vector<Picture>& pictures) {
        quint32 index = 0;
        in_ >> item.rect >> index >> item.center >> item.keepAspect;
        item.band = band();
        check(index < pictures.size(), QStringLiteral("una imagen que no existe"));
        check(finiteWithin(item.rect), QStringLiteral("una imagen fuera de la página"));
        item.image = index;
        Picture& picture = pictures[index];
        if (picture.declared.isEmpty())
            return;
        const double sx = item.rect.width() / 25.4 * kPictureDpi / picture.declared.width();
        const double sy = item.rect.height() / 25.4 * kPictureDpi / picture.declared.height();
        const double scale = item.keepAspect ? std::min(sx, sy) : std::max(sx, sy);
        picture.shownScale = std::max(picture.shownScale, std::min(1.0, std::abs(scale)));
    }

    // A picture is stored as Qt streams an image: a marker (0: none), then a PNG, read here chunk by
    // chunk without decoding; its header gives the size it declares.
    void readPicture(Picture& picture) {
        qint32 present = 0;
        in_ >> present;
        check(true, QStringLiteral("archivo incompleto"));
        if (present == 0)
            return;
        static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
        picture.png = device_.read(signature.size());
        check(picture.png == signature, QStringLiteral("una imagen que no es PNG"));
        for (;;) {
            const QByteArray head = device_.read(8);
            check(head.size() == 8, QStringLiteral("archivo incompleto"));
            const quint32 length = bigEndian32(head, 0);
            check(length <= 0x7FFFFFFFu, QStringLiteral("una imagen dañada"));
            picture.png += head;
            const qsizetype bodyStart = picture.png.size();
            readRaw(picture.png, qint64(length) + 4); // data and CRC
            const QByteArray type = head.mid(4, 4);
            if (type == "IHDR") {
                check(length >= 9, QStringLiteral("una imagen dañada"));
                declare(picture, bigEndian32(picture.png, bodyStart),
                        bigEndian32(picture.png, bodyStart + 4));
                picture.bytesPerPixel = quint8(picture.png.at(bodyStart + 8)) > 8 ? 8 : 4;
            }
            check(!picture.declared.isEmpty(), QStringLiteral("una imagen dañada"));
            if (type == "IEND")
                return;
        }
    }

    void readRaw(QByteArray& into, qint64 size) {
        // In blocks, so a length the file does not hold costs no more than the file.
        while (size > 0) {
            const QByteArray block = device_.read(std::min(size, kReadBlock));
            check(!block.isEmpty(), QStringLiteral("archivo incompleto"));
            charge(block.size());
            into += block;
            size -= block.size();
        }
    }

    void declare(Picture& picture, quint32 width, quint32 height) {
        const quint64 pixels = quint64(width) * height;
        check(width > 0 && height > 0 && pixels <= kMaxPicturePixels,
              QStringLiteral("una imagen de tamaño desmedido (%1 x %2 píxeles)").arg(width).arg(height));
        declaredPixels_ += pixels;
        check(declaredPixels_ <= kMaxPicturesPixels,
              QStringLiteral("imágenes de tamaño desmedido (más de %1 millones de píxeles en total)")
                  .arg(kMaxPicturesPixels / 1000000));
        picture.declared = QSize(int(width), int(height));
    }

    QImage decode(const Picture& picture) const {
        if (picture.png.isEmpty() || picture.shownScale <= 0)
            return {}; // no page shows it
        QBuffer buffer;
        buffer.setData(picture.png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // The file's own bound was checked above; Qt's smaller default would call a picture inside it
        // damaged.
        reader.setAllocationLimit(int(kMaxFileMemory >> 20));
        const QSize shown = picture.shown();
        if (shown != picture.declared)
            reader.setScaledSize(shown);
        QImage image = reader.read();
        check(!image.isNull(), QStringLiteral("una imagen dañada"));
        return image;
    }

    QIODevice& device_;
    QDataStream in_;
    QString where_;
    quint32 version_ = 0;
    std::size_t fontCount_ = 0;
    quint64 declaredPixels_ = 0;
    qint64 memory_ = 0;      // what is not in the pages
    bool inPage_ = false;    // charges go to the page being read
    qint64 pageBytes_ = 0;   // the page being read
    qint64 largestPage_ = 0; // the largest page read so far
    qint64 pagesBytes_ = 0;  // every page read so far
};

} // namespace

void PreparedReportFile::write(const PreparedReport& report, QIODevice& device) {
    QDataStream out(&device);
    out.setVersion(kStreamVersion);
    out << kMagic << kVersion;
    writeList(out, report.fonts);
    writeList(out, report.images);
    out << quint32(report.pages.size());
    for (const PreparedPage& page : report.pages)
        writePage(out, page);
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
