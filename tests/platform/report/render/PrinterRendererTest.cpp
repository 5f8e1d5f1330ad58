/*
 * Prints sample reports into PDF files in a temporary directory and reads them back with pdfinfo
 * and pdftotext. One test walks page ranges and compares page count, paper size and text. The
 * other asks for a range past the last page and expects neither success nor a file.
 */
#include "platform/report/render/PrinterRenderer.h"
#include "SampleReports.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The printer writes to a file here, so the job can be read back; the painting path is the one a
// CUPS printer gets.
TEST(PrinterRendererTest, PrintsTheAskedRangeOrEveryPage) {
    QTemporaryDir dir;
    const report::PreparedReport prepared = sample::chainLikeReport(4);
    struct Case {
        int from, to, pages;
        const char* present;
        const char* absent;
    };
    // Page p of the sample starts at number 100 * (p - 1) + 345, so page 2 holds nº 445 and page 4
    // nº 645. From 0 to 0 prints all four pages, and 4 to 9 is cut to the one page that exists.
    const Case cases[] = {
        {2, 3, 2, "nº 445", "nº 345"}, {0, 0, 4, "nº 645", ""}, {4, 9, 1, "nº 645", "nº 545"}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("job-%1-%2.pdf").arg(c.from).arg(c.to));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        int calls = 0;
        ASSERT_TRUE(report::PrinterRenderer(printer).print(prepared, c.from, c.to, [&](int, int) {
            ++calls;
            return true;
        }));
        // The callback runs once more than pages are printed: three calls for pages 2 to 3.
        EXPECT_EQ(calls, c.pages + 1);
        const QString info = sample::runTool(QStringLiteral("pdfinfo"), {path});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages))))
            << info.toStdString();
        // Letter in points: 215.9 / 25.4 * 72 = 612 and 279.4 / 25.4 * 72 = 792.
        EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts")));
        const QString text = sample::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.present)));
        if (*c.absent) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(c.absent)));
        }
    }
}

TEST(PrinterRendererTest, AnEmptyRangePrintsNothing) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTemporaryDir dir;
    printer.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    EXPECT_FALSE(report::PrinterRenderer(printer).print(sample::chainLikeReport(2), 3, 3));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.pdf"))));
}

} // namespace
