/*
 * Exports sample reports to PDF and inspects the results with the command-line tools pdfinfo,
 * pdftotext and pdffonts, which must be installed. The tests share a fixture that gives each one
 * its own temporary directory and target path. Besides content, they pin down how an export ends:
 * true when complete, false when the progress callback stops it, and an exception when the target
 * cannot be written.
 */
#include "platform/report/render/PdfExporter.h"
#include "SampleReports.h"
#include "platform/runtime/Errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PdfExporterTest : public ::testing::Test {
protected:
    // Declared before path, whose initializer uses it. The directory and its files are removed
    // when the fixture is destroyed.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("informe.pdf"));

    static report::PdfExportSettings settings() {
        report::PdfExportSettings s;
        s.title = QStringLiteral("Cadena de Traslados");
        s.author = QStringLiteral("FastReport");
        s.subject = QStringLiteral("FastReport PDF export");
        s.creator = QStringLiteral("Nómina");
        return s;
    }
};

TEST_F(PdfExporterTest, WritesEveryPageWithItsTextsAndDocumentInformation) {
    ASSERT_TRUE(report::PdfExporter(settings()).exportTo(sample::chainLikeReport(3), path));

    const QString info = sample::runTool(QStringLiteral("pdfinfo"), {path});
    // The closing newline in the pattern keeps a count such as 30 from passing as 3.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Cadena de Traslados\\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+FastReport\\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+FastReport PDF export\\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Nómina\\n"))));
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts (letter)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));

    const QString text =
        sample::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_EQ(text.count(QStringLiteral("Descripción")), 12);
    EXPECT_TRUE(text.contains(QStringLiteral("Traslado de Peñalolén nº 545")));
    EXPECT_TRUE(text.contains(QStringLiteral("Muñoz José")));
    // pdftotext ends each page with a form feed, so every part is one page and pages[1] is the
    // second. Skipping empty parts drops the remainder after the last feed.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Traslado de Peñalolén nº 445")));
}

TEST_F(PdfExporterTest, EmbedsEveryFontAndArialComesOutAsLiberationSans) {
    ASSERT_TRUE(report::PdfExporter().exportTo(sample::chainLikeReport(1), path));
    const QStringList rows =
        sample::runTool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two rows are the heading and its rule, so more than two means at least one font.
    ASSERT_GT(rows.size(), 2) << "no fonts listed";
    for (const QString& row : rows.mid(2)) {
        // Columns: name, type (one or two words), encoding, emb, sub, uni, object, id.
        const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7) << row.toStdString();
        // Counted from the end because the type may be one or two words: with nine columns "emb"
        // is index 4, with eight it is index 3.
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << "not embedded: " << row.toStdString();
        EXPECT_TRUE(row.contains(QStringLiteral("LiberationSans"))) << row.toStdString();
    }
    // The loop accepts any name containing LiberationSans, so the bold face needs its own check.
    EXPECT_TRUE(rows.join(QLatin1Char('\n')).contains(QStringLiteral("LiberationSans-Bold")));
}

TEST_F(PdfExporterTest, PagesKeepTheirOwnPaperAndOrientation) {
    report::PreparedReport prepared = sample::chainLikeReport(2);
    // In millimetres: 297 * 72 / 25.4 is 841.9 points and 210 gives 595.3, hence the 842 x 595
    // expected below. The first page stays letter.
    prepared.pages[1].size = QSizeF(297, 210);
    ASSERT_TRUE(report::PdfExporter().exportTo(prepared, path));
    // Given a page range, pdfinfo prints a size line for each page instead of a single one.
    const QString info =
        sample::runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                    QStringLiteral("-l"), QStringLiteral("2"), path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+612 x 792"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+842 x 595"))))
        << info.toStdString();
}

TEST_F(PdfExporterTest, CancelLeavesNoFileAndKeepsAnEarlierOne) {
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    std::vector<std::pair<int, int>> calls;
    const bool done = report::PdfExporter().exportTo(sample::chainLikeReport(5), path, [&](int d, int total) {
        calls.emplace_back(d, total);
        // Returning false asks the exporter to stop, here on the third call, the one reporting 2
        // of 5.
        return d < 2;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}}));
    // Opens the path afresh, so this reads whatever file now stands there, not what was written
    // through the earlier handle.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    // The directory must list the earlier file alone, so a partial output left beside it would
    // fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("informe.pdf")});
}

TEST_F(PdfExporterTest, UnwritableTargetIsAnError) {
    // The parent directories do not exist. This must throw, since a false result already means
    // cancelled.
    EXPECT_THROW(report::PdfExporter().exportTo(sample::chainLikeReport(1),
                                                dir.filePath(QStringLiteral("no/such/dir.pdf"))),
                 platform::Error);
}

} // namespace
