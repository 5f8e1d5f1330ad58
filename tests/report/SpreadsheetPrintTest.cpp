// The chain report's spreadsheet as Calc prints it against the engine's own PDF: both read back with
// pdftotext, every word of the PDF must come out of Calc on the same page, in the same reading order
// and at nearly the same place.
#include "ReportFixture.h"
#include "db/DemoDatabase.h"
#include "platform/report/render/PdfExporter.h"
#include "platform/report/render/XlsxExporter.h"
#include "platform/runtime/Application.h"
#include "report/ReportPdfExport.h"
#include "report/ReportXlsxExport.h"
#include <cmath>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Word {
    QString text;
    QPointF at; // top-left corner, points
};

struct PrintedPage {
    QSizeF size;
    std::vector<Word> words;
};

// Words within a third of a line of the line's first word are on that line.
constexpr double kLineGap = 3.0;

// The pages of a PDF as pdftotext reads them, words in reading order: line by line from the top, left
// to right within a line.
std::vector<PrintedPage> wordsOf(const QString& pdf) {
    const QString xml =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression pagePattern(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">(.*?)</page>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordPattern(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<PrintedPage> pages;
    for (auto page = pagePattern.globalMatch(xml); page.hasNext();) {
        const QRegularExpressionMatch p = page.next();
        PrintedPage& printed = pages.emplace_back();
        printed.size = QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble());
        const QString body = p.captured(3);
        for (auto word = wordPattern.globalMatch(body); word.hasNext();) {
            const QRegularExpressionMatch w = word.next();
            printed.words.push_back(
                {w.captured(3), QPointF(w.captured(1).toDouble(), w.captured(2).toDouble())});
        }
        std::vector<Word>& words = printed.words;
        std::stable_sort(words.begin(), words.end(),
                         [](const Word& a, const Word& b) { return a.at.y() < b.at.y(); });
        std::vector<std::pair<int, Word>> lined;
        double lineTop = -1e9;
        int line = -1;
        for (const Word& word : words) {
            if (word.at.y() - lineTop > kLineGap) {
                lineTop = word.at.y();
                ++line;
            }
            lined.emplace_back(line, word);
        }
        std::stable_sort(lined.begin(), lined.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second.at.x() < b.second.at.x();
        });
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = lined[i].second;
    }
    return pages;
}

// Within 1.5 % of the page's width and height: a cell's inner margin, not a row or column out of place.
constexpr double kTolerance = 0.015;

// Every word of `engine` matched to the nearest word of the same text on the same page of `calc`,
// which must lie within the tolerance and keep the reading order; the faults found, one a line.
QStringList compare(const std::vector<PrintedPage>& engine, const std::vector<PrintedPage>& calc) {
    QStringList faults;
    if (engine.size() != calc.size())
        faults << QStringLiteral("%1 pages, Calc printed %2").arg(engine.size()).arg(calc.size());
    for (std::size_t p = 0; p < std::min(engine.size(), calc.size()); ++p) {
        const std::vector<Word>& theirs = calc[p].words;
        const QSizeF limit = engine[p].size * kTolerance;
        std::vector<bool> used(theirs.size(), false);
        long long previous = -1;
        for (const Word& word : engine[p].words) {
            long long best = -1;
            for (std::size_t i = 0; i < theirs.size(); ++i) {
                if (used[i] || theirs[i].text != word.text)
                    continue;
                const auto distance = [&](std::size_t at) {
                    const QPointF d = theirs[at].at - word.at;
                    return std::hypot(d.x(), d.y());
                };
                if (best < 0 || distance(i) < distance(std::size_t(best)))
                    best = (long long)i;
            }
            if (best < 0) {
                faults << QStringLiteral("page %1: \"%2\" missing").arg(p + 1).arg(word.text);
                continue;
            }
            used[std::size_t(best)] = true;
            const QPointF offset = theirs[std::size_t(best)].at - word.at;
            if (std::abs(offset.x()) > limit.width() || std::abs(offset.y()) > limit.height())
                faults << QStringLiteral("page %1: \"%2\" moved by %3, %4 points")
                              .arg(p + 1)
                              .arg(word.text)
                              .arg(offset.x(), 0, 'f', 1)
                              .arg(offset.y(), 0, 'f', 1);
            else if (best < previous)
                faults << QStringLiteral("page %1: \"%2\" out of reading order").arg(p + 1).arg(word.text);
            previous = std::max(previous, best);
        }
    }
    return faults;
}

// Non-empty cells of the exported sheet.
int valueCells(const QString& xlsx) {
    const QString sheet = runTool(QStringLiteral("unzip"),
                                  {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    return int(sheet.count(QStringLiteral("<v>")) + sheet.count(QStringLiteral("<is>")));
}

int nonEmptyTexts(const report::PreparedReport& prepared) {
    int count = 0;
    for (const report::PreparedPage& page : prepared.pages)
        for (const report::TextItem& item : page.texts)
            count += item.text.isEmpty() ? 0 : 1;
    return count;
}

class SpreadsheetPrint : public ReportFixture {
protected:
    // The demo company's chain report, exported both ways under `name`.
    report::PreparedReport exportDemoCompany(const QString& name) {
        data.QryNmTivar->close();
        data.QryNmTivar->setCommandText(
            QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1 ORDER BY COD_CADE, COD_CONS"));
        data.QryNmTivar->open();
        report::PreparedReport prepared = previewReport();
        EXPECT_TRUE(report::PdfExporter(rep.frxPDFExport1->settings)
                        .exportTo(prepared, dir.filePath(name + QStringLiteral(".pdf"))));
        EXPECT_TRUE(report::XlsxExporter(rep.frxXLSExport1->settings)
                        .exportTo(prepared, dir.filePath(name + QStringLiteral(".xlsx"))));
        return prepared;
    }

    QTemporaryDir dir;
};

TEST_F(SpreadsheetPrint, CalcPrintsEveryWordWhereTheEnginesPdfHasIt) {
    QSqlDatabase sql = db.sql();
    demo::fillDemo(sql);
    platform::application().tag = 1;
    const report::PreparedReport demoReport = exportDemoCompany(QStringLiteral("demo"));
    demo::fillVolume(sql, 1, 24, 7, 60);
    const report::PreparedReport longReport = exportDemoCompany(QStringLiteral("largo"));
    ASSERT_EQ(demoReport.pages.size(), 1u);
    ASSERT_GE(longReport.pages.size(), 4u);

    // Both sheets in one start of Calc, with a profile of its own so parallel runs do not meet.
    const QString calcDir = dir.filePath(QStringLiteral("calc"));
    runTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("perfil")),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
             QStringLiteral("--outdir"), calcDir, dir.filePath(QStringLiteral("demo.xlsx")),
             dir.filePath(QStringLiteral("largo.xlsx"))});

    const std::pair<QString, const report::PreparedReport*> reports[] = {
        {QStringLiteral("demo"), &demoReport}, {QStringLiteral("largo"), &longReport}};
    for (const auto& [name, prepared] : reports) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<PrintedPage> engine = wordsOf(dir.filePath(name + QStringLiteral(".pdf")));
        ASSERT_EQ(engine.size(), prepared->pages.size());
        const QStringList faults = compare(engine, wordsOf(calcDir + QLatin1Char('/') + name + ".pdf"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // A cell for each text the page prints.
        EXPECT_EQ(valueCells(dir.filePath(name + QStringLiteral(".xlsx"))), nonEmptyTexts(*prepared));
    }
}

} // namespace
