#include "platform/report/layout/PreparedReportFile.h"
#include "SampleReports.h"
#include "platform/runtime/Errors.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using report::PreparedReport;
using report::PreparedReportFile;

QByteArray bytesOf(const PreparedReport& prepared) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PreparedReportFile::write(prepared, buffer);
    return bytes;
}

PreparedReport withPicture() {
    PreparedReport prepared = sample::chainLikeReport(2);
    QImage logo(8, 4, QImage::Format_ARGB32);
    logo.fill(QColor(200, 10, 20));
    prepared.images.push_back(logo);
    prepared.pages[1].images.push_back({QRectF(10, 10.26, 23, 21), 0, true, true});
    prepared.pages[1].texts[0].hAlign = report::HAlign::Right;
    prepared.pages[1].texts[0].frames = report::FrameLeft | report::FrameBottom;
    return prepared;
}

TEST(PreparedReportFileTest, SavedReportOpensAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.wxp"));
    const PreparedReport original = withPicture();
    PreparedReportFile::save(original, path);
    const PreparedReport loaded = PreparedReportFile::load(path);

    EXPECT_EQ(bytesOf(loaded), bytesOf(original));
    ASSERT_EQ(loaded.pages.size(), 2u);
    EXPECT_EQ(loaded.fonts, original.fonts);
    const report::TextItem& text = loaded.pages[0].texts[5];
    EXPECT_EQ(text.text, QStringLiteral("Traslado de Peñalolén nº 345"));
    EXPECT_EQ(loaded.pages[0].texts[2].fill, QColor(147, 179, 238));
    EXPECT_EQ(loaded.pages[1].texts[0].frames, report::FrameLeft | report::FrameBottom);
    EXPECT_EQ(loaded.pages[1].texts[0].hAlign, report::HAlign::Right);
    EXPECT_EQ(loaded.images.at(0).pixelColor(3, 2), QColor(200, 10, 20));
    EXPECT_EQ(loaded.pages[1].images.at(0).rect, QRectF(10, 10.26, 23, 21));
}

TEST(PreparedReportFileTest, DamagedFilesAreRejected) {
    const QByteArray good = bytesOf(withPicture());
    PreparedReport badFont = sample::chainLikeReport(1);
    badFont.pages[0].texts[0].font = 7;
    PreparedReport badImage = sample::chainLikeReport(1);
    badImage.pages[0].images.push_back({QRectF(0, 0, 1, 1), 3, true, true});
    QByteArray newer = good;
    newer[7] = char(PreparedReportFile::kVersion + 1);
    QByteArray hugeCount = good.left(8);
    hugeCount.append("\xff\xff\xff\xff", 4);

    PreparedReport hugePage = sample::chainLikeReport(1);
    hugePage.pages[0].size = QSizeF(1e9, 1e9);
    PreparedReport hugeFont = sample::chainLikeReport(1);
    hugeFont.fonts[0].height = -2000000;
    PreparedReport nanBox = sample::chainLikeReport(1);
    nanBox.pages[0].texts[0].rect.setWidth(std::nan(""));
    PreparedReport unknownBand = sample::chainLikeReport(1);
    unknownBand.pages[0].texts[0].band = report::PageBand(9);

    // A text that declares two gigabytes in a file of a few.
    QByteArray hugeText = good;
    const QString footer = QStringLiteral("Wendax:");
    QByteArray stored(4, '\0');
    qToBigEndian<quint32>(quint32(footer.size() * 2), stored.data());
    for (const QChar c : footer)
        stored.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    ASSERT_TRUE(hugeText.contains(stored));
    hugeText.replace(stored, QByteArray(QByteArray("\x7f\xff\xff\xfe", 4) + stored.mid(4)));

    // A colour of a kind Qt does not know (it would take it on trust).
    QByteArray caption;
    {
        QDataStream out(&caption, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << QColor(147, 179, 238);
    }
    QByteArray unknownColour = good;
    ASSERT_TRUE(unknownColour.contains(caption));
    unknownColour.replace(caption, QByteArray(QByteArray(1, '\x21') + caption.mid(1)));

    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"not ours", QByteArray("%PDF-1.4 something else entirely")},
        {"newer version", newer},
        {"cut in the header", good.left(6)},
        {"cut in the pages", good.left(good.size() / 2)},
        {"cut at the last byte", good.left(good.size() - 1)},
        {"count beyond the data", hugeCount},
        {"unknown font", bytesOf(badFont)},
        {"unknown image", bytesOf(badImage)},
        {"trailing bytes", good + "junk"},
        {"page of a kilometre", bytesOf(hugePage)},
        {"font of two million pixels", bytesOf(hugeFont)},
        {"box without a width", bytesOf(nanBox)},
        {"unknown band", bytesOf(unknownBand)},
        {"text of two gigabytes", hugeText},
        {"colour of an unknown kind", unknownColour},
    };
    QTemporaryDir dir;
    for (const auto& [name, bytes] : cases) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_THROW(PreparedReportFile::load(path), platform::ParseError) << name;
    }
    EXPECT_THROW(PreparedReportFile::load(dir.filePath(QStringLiteral("missing"))), platform::Error);
}

// A file of the first version, whose items carry no band: one font, a framed text and a line.
QByteArray versionOneFile() {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << PreparedReportFile::kMagic << quint32(1);
    out << quint32(1) << QStringLiteral("Arial") << qint32(-13) << true << false << false
        << QColor(Qt::black);
    out << quint32(0); // pictures
    out << quint32(1) << QSizeF(215.9, 279.4) << QRectF(10, 10, 195.9, 259.4);
    out << quint32(1) << QRectF(14, 34, 21, 4) << QStringLiteral("Núñez") << quint16(0) << quint8(2)
        << quint8(1) << quint8(report::FrameAll) << 1.0f << 2.0f << QColor(147, 179, 238) << QColor(Qt::black)
        << true;
    out << quint32(1) << QPointF(10, 32) << QPointF(205.9, 32) << 2.0f << QColor(Qt::black);
    out << quint32(0); // images of the page
    return bytes;
}

PreparedReport readBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PreparedReportFile::read(buffer);
}

TEST(PreparedReportFileTest, AFileOfTheFirstVersionOpensWithEveryItemInTheBody) {
    const PreparedReport loaded = readBytes(versionOneFile());
    ASSERT_EQ(loaded.pages.size(), 1u);
    ASSERT_EQ(loaded.pages[0].texts.size(), 1u);
    ASSERT_EQ(loaded.pages[0].lines.size(), 1u);
    const report::TextItem& text = loaded.pages[0].texts[0];
    EXPECT_EQ(text.text, QStringLiteral("Núñez"));
    EXPECT_EQ(text.hAlign, report::HAlign::Right);
    EXPECT_EQ(text.vAlign, report::VAlign::Center);
    EXPECT_EQ(text.fill, QColor(147, 179, 238));
    EXPECT_EQ(text.band, report::PageBand::Body);
    EXPECT_EQ(loaded.pages[0].lines[0].widthPx, 2.0f);
    EXPECT_EQ(loaded.pages[0].lines[0].band, report::PageBand::Body);
    // Saved again it is a file of the current version that reads back the same.
    EXPECT_EQ(bytesOf(readBytes(bytesOf(loaded))), bytesOf(loaded));
}

// However a file of either version is cut short, it is refused as a damaged file, never read as a shorter
// report nor failing in any other way.
TEST(PreparedReportFileTest, EveryCutOfAFileOfEitherVersionIsRefused) {
    for (const QByteArray& whole : {versionOneFile(), bytesOf(withPicture())}) {
        for (qsizetype size = 0; size < whole.size(); ++size) {
            try {
                readBytes(whole.left(size));
                ADD_FAILURE() << "a file cut at " << size << " of " << whole.size() << " bytes was read";
            } catch (const platform::ParseError&) {
            }
        }
    }
}

PreparedReport loadBytes(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.wxp"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    return PreparedReportFile::load(path);
}

// Twelve pictures of 8000 x 4000 pixels fit in about a megabyte and would take 1.5 GB decoded; a
// picture's header alone may declare more than any memory holds.
TEST(PreparedReportFileTest, PicturesDeclaringMoreThanALimitAreRefusedBeforeDecoding) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"twelve large pictures", sample::reportWithPictures(12, sample::blackPng(8000, 4000))},
        {"one picture of ten gigapixels",
         sample::reportWithPictures(1, sample::blackPng(100000, 100000, false))},
        {"a picture without a size", sample::reportWithPictures(1, sample::blackPng(0, 10, false))},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_LT(bytes.size(), 2 * 1024 * 1024) << name;
        try {
            loadBytes(bytes);
            ADD_FAILURE() << name << " was opened";
        } catch (const platform::ParseError& error) {
            EXPECT_TRUE(error.message().startsWith(u"Archivo de informe preparado no válido")) << name;
        }
    }
}

TEST(PreparedReportFileTest, APictureIsHeldAtTheSizeItIsShownNotAtItsOwn) {
    const PreparedReport loaded = loadBytes(sample::reportWithPictures(1, sample::blackPng(8000, 4000), 23));
    ASSERT_EQ(loaded.images.size(), 1u);
    const QImage& image = loaded.images[0];
    // 23 mm at 300 dpi, the aspect kept.
    EXPECT_EQ(image.width(), 272);
    EXPECT_EQ(image.height(), 136);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::black));
}

// What opening a file costs is bounded whatever it declares: a picture as large as the file allows opens
// (decoded whole, then kept at the size it is shown), and pictures each inside the limits that would be
// kept whole together are refused with the bound's own message, not as damaged.
TEST(PreparedReportFileTest, AFileOpensWithinItsMemoryBoundOrIsRefusedWithIt) {
    const PreparedReport largest = loadBytes(sample::reportWithPictures(1, sample::blackPng(8000, 6000), 23));
    ASSERT_EQ(largest.images.size(), 1u);
    EXPECT_EQ(largest.images[0].size(), QSize(272, 204));

    const QByteArray fourShownWhole = sample::reportWithPictures(4, sample::blackPng(5600, 5700), 500);
    EXPECT_LT(fourShownWhole.size(), 2 * 1024 * 1024);
    try {
        loadBytes(fourShownWhole);
        ADD_FAILURE() << "four pictures kept whole were opened";
    } catch (const platform::ParseError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("más de 256 MB de memoria"))) << error.what();
    }
}

// A file of many pages, served as it is read so that no test holds it whole: its head, then one page's
// bytes over and over.
class RepeatedPages : public QIODevice {
public:
    RepeatedPages(const report::PreparedPage& page, quint32 count) {
        PreparedReport none = sample::chainLikeReport(0);
        head_ = bytesOf(none);
        none.pages.push_back(page);
        page_ = bytesOf(none).mid(head_.size());
        head_.chop(4);
        QDataStream(&head_, QIODevice::Append) << count;
        total_ = head_.size() + qint64(page_.size()) * count;
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        qint64 done = 0;
        while (done < max && served_ < total_) {
            const bool inHead = served_ < head_.size();
            const QByteArray& from = inHead ? head_ : page_;
            const qint64 at = inHead ? served_ : (served_ - head_.size()) % page_.size();
            const qint64 n = std::min(max - done, qint64(from.size()) - at);
            std::memcpy(data + done, from.constData() + at, std::size_t(n));
            done += n;
            served_ += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    QByteArray page_;
    qint64 total_ = 0;
    qint64 served_ = 0;
};

// A report saved from the preview opens again whatever its number of pages (they go to the temporary
// file as they are read), while what one file declares is still bounded before it is allocated.
TEST(PreparedReportFileTest, AReportOfMorePagesThanTheBoundOpensAndOneHugeTextIsRefused) {
    report::PreparedPage page = sample::letterPage();
    page.texts.push_back(sample::box({14, 34, 21, 4}, QString(512 * 1024, QLatin1Char('x'))));
    constexpr quint32 kPages = 300; // 300 MB of texts in memory
    RepeatedPages many(page, kPages);
    const PreparedReport loaded = PreparedReportFile::read(many);
    ASSERT_EQ(loaded.pages.size(), std::size_t(kPages));
    EXPECT_TRUE(loaded.pages.spilled());
    EXPECT_EQ(loaded.pages[0].texts.at(0).text, page.texts[0].text);
    EXPECT_EQ(loaded.pages[kPages - 1].texts.at(0).text, page.texts[0].text);

    // A text and a font name declaring 300 MB in a file of a few bytes.
    QByteArray text = versionOneFile();
    const QByteArray name = QByteArray("\x00\x00\x00\x0a", 4) + QByteArray("\0N\0\xfa\0\xf1\0e\0z", 10);
    const QByteArray huge = QByteArray("\x12\xc0\x00\x00", 4) + QByteArray(10, 'a'); // 300 MB
    QByteArray font = text;
    ASSERT_EQ(text.count(name), 1);
    text.replace(name, huge);
    const QByteArray arial = QByteArray("\x00\x00\x00\x0a", 4) + QByteArray("\0A\0r\0i\0a\0l", 10);
    ASSERT_EQ(font.count(arial), 1);
    font.replace(arial, huge);
    for (const QByteArray& bytes : {text, font}) {
        try {
            readBytes(bytes);
            ADD_FAILURE() << "a text of 300 MB was read";
        } catch (const platform::ParseError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("más de 256 MB de memoria"))) << error.what();
        }
    }
}

} // namespace
