// Pages that keep their header's and footer's items once for all, and pages read back from the temporary
// file, against the same pages holding every item of their own.
#include "ReportFixtures.h"
#include "platform/report/layout/PreparedReportFile.h"
#include "platform/report/render/RenderPagePainter.h"
#include "platform/report/render/XlsxExporter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One chain report over 45 chains and a company with a logo, long enough for more than three
// pages. A test prepares it under the memory budget it needs, and the static helpers turn a
// prepared report into something that can be compared: items, pixels, saved bytes or sheet XML.
class SharedPages : public ::testing::Test {
protected:
    SharedPages() {
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        // The row takes the PNG bytes as they stand now, so the image has to be saved into png_
        // first.
        company_.addRow({QStringLiteral("Demo"), QStringLiteral("1"), 6, png_});
        // Chain 7 holds characters outside Latin-1 (Ł, ź, €), so drawing, exporting and saving are
        // compared over such text too.
        for (int chain = 1; chain <= 45; ++chain)
            data_.addChain(chain,
                           chain == 7 ? QStringLiteral("Traslado a Łódź, 5 € el kilómetro")
                                      : QStringLiteral("Cadena %1").arg(chain),
                           10);
        data_.registerWith(*report_);
        report_->setDataSource(&company_);
        // A fixed run time keeps any printed date or time equal between separate prepare calls,
        // whose results are later compared byte for byte.
        report_->setRunDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    }

    // Prepares the whole report anew; the budget stays set until the next call. The tests pass 1
    // to push pages into the temporary file and kDefaultBudget to keep them in memory.
    report::PreparedReport prepare(std::size_t budget) {
        report_->setPageMemoryBudget(budget);
        return report_->prepare();
    }

    // The pages as they were before pages shared items: every item copied onto its page.
    static report::PreparedReport withOwnItems(const report::PreparedReport& from) {
        report::PreparedReport copy;
        copy.fonts = from.fonts;
        copy.images = from.images;
        for (const report::PreparedPage& page : from.pages) {
            // The page starts empty and gets its items one by one, since assigning whole lists
            // could carry over the shared blocks this copy has to do without.
            report::PreparedPage& own = copy.pages.emplace_back();
            own.size = page.size;
            own.printable = page.printable;
            for (const report::TextItem& item : page.texts)
                own.texts.push_back(item);
            for (const report::LineItem& item : page.lines)
                own.lines.push_back(item);
            for (const report::ImageItem& item : page.images)
                own.images.push_back(item);
        }
        return copy;
    }

    // Sizes are compared first, so the index stays inside both lists. It is a template because
    // texts, lines and images have different item types.
    template <typename Items> static bool sameItems(const Items& a, const Items& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!report::identical(a[i], b[i]))
                return false;
        return true;
    }

    static void expectSamePages(const report::PreparedReport& a, const report::PreparedReport& b) {
        // Unequal page counts end this helper before b is indexed past its end; the calling test
        // itself goes on.
        ASSERT_EQ(a.pages.size(), b.pages.size());
        // Last page first, so the spilled pages come back from the file out of order.
        for (std::size_t i = a.pages.size(); i-- > 0;) {
            // The loop's test has already lowered i: four pages are visited as 3, 2, 1, 0, and an
            // empty report visits none.
            const report::PreparedPage& x = a.pages[i];
            const report::PreparedPage& y = b.pages[i];
            EXPECT_EQ(x.size, y.size) << i;
            EXPECT_EQ(x.printable, y.printable) << i;
            EXPECT_TRUE(sameItems(x.texts, y.texts)) << i;
            EXPECT_TRUE(sameItems(x.lines, y.lines)) << i;
            EXPECT_TRUE(sameItems(x.images, y.images)) << i;
        }
    }

    static QImage drawn(const report::PreparedReport& prepared, std::size_t page) {
        QImage image(432, 559, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so without the fill two equal drawings could differ
        // where nothing is painted.
        image.fill(Qt::white);
        QPainter painter(&image);
        report::PagePainter(prepared).paint(painter, prepared.pages[page], image.rect());
        return image;
    }

    static QByteArray saved(const report::PreparedReport& prepared) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        report::PreparedReportFile::write(prepared, buffer);
        return buffer.data();
    }

    // An xlsx file is a ZIP archive. Only the first sheet's XML is taken, by the external unzip
    // tool writing it to standard output, so differences elsewhere in the archive do not count.
    static QByteArray sheet(const report::PreparedReport& prepared, const QString& path) {
        EXPECT_TRUE(report::XlsxExporter().exportTo(prepared, path));
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
        EXPECT_TRUE(unzip.waitForFinished());
        EXPECT_EQ(unzip.exitCode(), 0);
        return unzip.readAllStandardOutput();
    }

    QByteArray png_;
    report::MemoryDataSource company_{QStringLiteral("Empresa"),
                                      {QStringLiteral("nom_empr"), QStringLiteral("nit_empr"),
                                       QStringLiteral("pai_empr"), QStringLiteral("bmp_repo")}};
    fixtures::ChainData data_;
    // Declared after company_ and data_, so it is destroyed before them; it was given a pointer to
    // company_.
    std::unique_ptr<report::Report> report_ = fixtures::chainReport();
};

TEST_F(SharedPages, TheHeaderAndFooterAreKeptOnceWithOnlyThePageNumberOfEachPage) {
    report::PreparedReport prepared = prepare(report::PageList::kDefaultBudget);
    ASSERT_GT(prepared.pages.size(), 3u);
    const report::PreparedPage& first = prepared.pages[0];
    // Without this check the comparisons below would also pass if no page had a shared block.
    ASSERT_TRUE(first.texts.lead().block && first.texts.trail().block);
    for (std::size_t i = 1; i < prepared.pages.size(); ++i) {
        const report::PreparedPage& page = prepared.pages[i];
        EXPECT_EQ(page.texts.lead().block, first.texts.lead().block) << i;
        EXPECT_EQ(page.texts.trail().block, first.texts.trail().block) << i;
        EXPECT_EQ(page.lines.lead().block, first.lines.lead().block) << i;
        EXPECT_EQ(page.images.lead().block, first.images.lead().block) << i;
        // The one patch is the text that differs from the shared header on this page: for i = 1 it
        // has to read "2".
        ASSERT_EQ(page.texts.lead().patches.size(), 1u) << i;
        EXPECT_EQ(page.texts.lead().patches[0].second.text, QString::number(i + 1));
        EXPECT_TRUE(page.texts.trail().patches.empty()) << i;
    }

    // Changing a shared item changes it on its own page only.
    const report::PageList& pages = prepared.pages;
    const QString company = pages[2].texts[0].text;
    // The write goes through the non-const report, after which page 1 has no shared lead block.
    // The checks read through the const reference, which cannot cause that change themselves.
    prepared.pages[1].texts[0].text = QStringLiteral("otra");
    EXPECT_EQ(pages[1].texts[0].text, QStringLiteral("otra"));
    EXPECT_FALSE(pages[1].texts.lead().block);
    EXPECT_EQ(pages[2].texts[0].text, company);
    EXPECT_EQ(pages[1].texts.size(), pages[2].texts.size());
}

// Every renderer draws through PagePainter from the items as read, and the xlsx export lays its cells
// out from them; the saved file writes the shared items in full, byte for byte as before.
TEST_F(SharedPages, AReportPastTheMemoryBudgetDrawsExportsAndSavesAsOneWithEveryItemOnItsPage) {
    const report::PreparedReport spilled = prepare(1);
    const report::PreparedReport inMemory = prepare(report::PageList::kDefaultBudget);
    // Both states are asserted, otherwise two reports held in memory might be compared and the
    // file never be read.
    ASSERT_TRUE(spilled.pages.spilled());
    ASSERT_FALSE(inMemory.pages.spilled());
    const report::PreparedReport own = withOwnItems(inMemory);
    expectSamePages(spilled, own);
    expectSamePages(inMemory, own);

    for (std::size_t page = 0; page < own.pages.size(); ++page)
        EXPECT_EQ(drawn(spilled, page), drawn(own, page)) << page;
    const QByteArray file = saved(own);
    EXPECT_EQ(saved(spilled), file);
    EXPECT_EQ(saved(inMemory), file);
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    expectSamePages(report::PreparedReportFile::read(buffer), own);

    QTemporaryDir dir;
    EXPECT_EQ(sheet(spilled, dir.filePath(QStringLiteral("a.xlsx"))),
              sheet(own, dir.filePath(QStringLiteral("b.xlsx"))));
}

} // namespace
