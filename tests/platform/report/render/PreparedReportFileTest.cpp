#include "platform/report/layout/PreparedReportFile.h"
#include "SampleReports.h"
#include "platform/runtime/Errors.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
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

} // namespace
