// A report past the memory budget for prepared pages, against the same report held in memory.
#include "SampleReports.h"
#include "platform/report/preview/PreviewPageView.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/render/PrinterRenderer.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"

#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr int kPages = 40;

report::PreparedReport spilled(report::PreparedReport prepared) {
    prepared.pages.setMemoryBudget(1); // only the last few pages asked for stay in memory
    return prepared;
}

// The files this process holds open under `dir`, as /proc/self/fd names them (the temporary file of
// the pages has no name of its own).
QStringList openFilesUnder(const QString& dir) {
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(dir + u'/'))
            open << fds.filePath(fd);
    return open;
}

// Puts the full device in place of every file this process holds open under `dir`: writing fails as on
// a full disk, and nothing can be read back.
int breakOpenFilesUnder(const QString& dir) {
    int broken = 0;
    for (const QString& fd : openFilesUnder(dir)) {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (full >= 0 && ::dup2(full, QFileInfo(fd).fileName().toInt()) >= 0)
            ++broken;
        ::close(full);
    }
    return broken;
}

QString printed(const report::PreparedReport& prepared, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    EXPECT_TRUE(report::PrinterRenderer(printer).print(prepared));
    return sample::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

// Pages read back from the temporary file in any order, changed, copied and taken out, stay the pages.
TEST(PageList, PagesPastTheBudgetComeBackAsTheyWere) {
    const report::PreparedReport memory = sample::chainLikeReport(kPages);
    report::PreparedReport file = spilled(memory);
    ASSERT_TRUE(file.pages.spilled());
    ASSERT_EQ(file.pages.size(), memory.pages.size());
    const auto samePage = [](const report::PreparedPage& a, const report::PreparedPage& b) {
        if (a.size != b.size || a.printable != b.printable || a.texts.size() != b.texts.size() ||
            a.lines.size() != b.lines.size())
            return false;
        for (std::size_t i = 0; i < a.texts.size(); ++i) {
            const report::TextItem &x = a.texts[i], &y = b.texts[i];
            if (x.rect != y.rect || x.text != y.text || x.font != y.font || x.frames != y.frames ||
                x.fill != y.fill || x.band != y.band || x.hAlign != y.hAlign)
                return false;
        }
        return true;
    };
    for (const std::size_t page : {std::size_t(0), std::size_t(kPages - 1), std::size_t(7), std::size_t(0)})
        EXPECT_TRUE(samePage(file.pages[page], memory.pages[page])) << page;

    file.pages[3].texts.front().text = QStringLiteral("cambiada");
    for (std::size_t page = 0; page < file.pages.size(); ++page)
        (void)file.pages[page].texts.size(); // page 3 leaves memory again
    const report::PreparedReport copy = file;
    EXPECT_EQ(copy.pages[3].texts.front().text, QStringLiteral("cambiada"));
    file.pages.erase(0);
    EXPECT_EQ(file.pages.size(), std::size_t(kPages - 1));
    EXPECT_TRUE(samePage(file.pages[kPages - 2], memory.pages[kPages - 1]));
    EXPECT_EQ(copy.pages.size(), std::size_t(kPages)) << "a copy keeps its own pages";
}

// The preview moves to any page, counts, finds and prints a report whose pages wait in a file as it
// does one held in memory.
TEST(LargeReportPreview, PagesFindsAndPrintsLikeASmallOne) {
    const report::PreparedReport memory = sample::chainLikeReport(kPages);
    report::PreviewWindow small{memory};
    report::PreviewWindow large{spilled(memory)};
    ASSERT_TRUE(large.report().pages.spilled());
    for (report::PreviewWindow* window : {&small, &large}) {
        window->resize(900, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    EXPECT_EQ(large.findChild<QLabel*>(QStringLiteral("lblPageCount"))->text(),
              small.findChild<QLabel*>(QStringLiteral("lblPageCount"))->text());

    for (const int page : {kPages - 1, 0, kPages / 2}) {
        small.setCurrentPage(page);
        large.setCurrentPage(page);
        EXPECT_EQ(large.currentPage(), page);
        const auto shown = [](report::PreviewWindow& w) {
            return w.findChild<report::PreviewPageView*>(QStringLiteral("pageView"))->grab().toImage();
        };
        EXPECT_EQ(shown(large), shown(small)) << page;
    }

    small.setCurrentPage(0);
    large.setCurrentPage(0);
    for (int hit = 0; hit < kPages + 2; ++hit) {
        ASSERT_EQ(large.find(QStringLiteral("penalolen")), small.find(QStringLiteral("penalolen")));
        EXPECT_EQ(large.currentHit(), small.currentHit()) << hit;
        EXPECT_EQ(large.currentPage(), small.currentPage());
    }
    EXPECT_FALSE(large.find(QStringLiteral("no está en el informe")));

    QTemporaryDir dir;
    const QString fromFile = printed(large.report(), dir.filePath(QStringLiteral("large.pdf")));
    EXPECT_EQ(fromFile, printed(memory, dir.filePath(QStringLiteral("small.pdf"))));
    EXPECT_TRUE(fromFile.contains(QStringLiteral("nº %1").arg(345 + 100 * (kPages - 1))));
}

// Moving through the pages and finding texts only reads them: no page is written to the temporary file
// again, however often the clerk goes through them.
TEST(LargeReportPreview, BrowsingAndFindingWriteNothingMore) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    report::PreviewWindow preview{spilled(sample::chainLikeReport(kPages))};
    qputenv("TMPDIR", tmpdir);
    ASSERT_TRUE(preview.report().pages.spilled());
    const auto written = [&] {
        qint64 bytes = 0;
        for (const QString& file : openFilesUnder(temp.path()))
            bytes += QFileInfo(file).size();
        return bytes;
    };
    preview.resize(900, 700);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const auto browse = [&] {
        for (int page = 0; page < kPages; ++page)
            preview.setCurrentPage(page);
        for (int hit = 0; hit < kPages; ++hit)
            ASSERT_TRUE(preview.find(QStringLiteral("penalolen")));
    };
    browse();
    const qint64 once = written();
    ASSERT_GT(once, 0);
    browse();
    EXPECT_EQ(written(), once);
}

// A temporary folder that takes no file, or is full, is told in Spanish; the system's words are the details.
TEST(PageList, ATemporaryFolderClosedOrFullIsToldInSpanishWithTheSystemsWordsAsDetails) {
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", tmpdir); });
    const auto told = [](const std::function<void()>& act, const char* said) {
        SCOPED_TRACE(said);
        try {
            act();
            ADD_FAILURE() << "no failure";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(said));
            EXPECT_FALSE(e.where().isEmpty());
        }
    };
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    qputenv("TMPDIR", "/proc"); // a folder where no one may create a file
    told([] { spilled(sample::chainLikeReport(kPages)); },
         "No se pudo crear el archivo temporal de las páginas del informe. Revise que la carpeta temporal "
         "exista, admita escritura y tenga espacio libre.");

    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    report::PreparedReport prepared = spilled(sample::chainLikeReport(kPages));
    ASSERT_GT(breakOpenFilesUnder(temp.path()), 0);
    told(
        [&] {
            for (int page = 0; page < kPages; ++page)
                prepared.pages.push_back(prepared.pages.back());
        },
        "No se pudieron guardar las páginas del informe en el archivo temporal. Revise que el disco de la "
        "carpeta temporal tenga espacio libre.");
}

// Pages that can no longer be read back from the temporary file are told in words; the preview stays up.
TEST(LargeReportPreview, APageThatCannotBeReadBackIsToldAndThePreviewStays) {
    QTemporaryDir temp;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    report::PreviewWindow preview{spilled(sample::chainLikeReport(kPages))};
    qputenv("TMPDIR", tmpdir);
    ASSERT_TRUE(preview.report().pages.spilled());
    QStringList errors;
    platform::application().setErrorHandler([&errors](const std::exception& error) {
        const auto* own = dynamic_cast<const platform::Error*>(&error);
        errors << (own ? own->message() : QString::fromUtf8(error.what()));
    });
    const auto restore = qScopeGuard([] { platform::application().setErrorHandler({}); });
    preview.resize(900, 700);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    ASSERT_GT(breakOpenFilesUnder(temp.path()), 0);

    auto* view = preview.findChild<report::PreviewPageView*>(QStringLiteral("pageView"));
    QTest::keyClick(&preview, Qt::Key_End);
    QTest::keyClick(&preview, Qt::Key_Home);
    for (int page = 0; page < kPages / 2; ++page) {
        QTest::keyClick(&preview, Qt::Key_PageDown);
        (void)view->grab();
    }
    QCoreApplication::processEvents();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("No se pudieron leer las páginas del informe")))
        << errors.first().toStdString();
    EXPECT_LT(errors.size(), kPages / 2) << "told once a page, not at every paint";
    EXPECT_TRUE(preview.isVisible());
}

} // namespace
