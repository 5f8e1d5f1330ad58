/*
 * Drives the preview window by keys, buttons and dialogs and checks the page, zoom, search hit,
 * files or errors that follow. The fixture holds one shown, active window over a five page sample
 * report; the preparation tests instead build a window over a callable that produces the report
 * while the window runs. Widgets are found by object name, so renaming one breaks these tests.
 * Files go to temporary folders, and a chooser function usually supplies the path without any
 * dialog. Errors raised by a button are collected through the application's error handler, which
 * is cleared again afterwards.
 */
#include "platform/report/preview/PreviewWindow.h"
#include "SampleReports.h"
#include "platform/report/preview/PreviewPageView.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using report::PreviewWindow;

class PreviewWindowTest : public ::testing::Test {
protected:
    // Focus and key handling depend on an active window, so both waits run before any test body.
    // If one fails, the assertion makes GoogleTest skip the body.
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The default type lets child("btnNext") mean a tool button. If nothing is found, the failure
    // names the widget before the caller uses the null pointer.
    template <typename T = QToolButton> T* child(const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    report::PreviewPageView* view() { return child<report::PreviewPageView>("pageView"); }

    // Replaces both settings whole, so anything set earlier, such as a PDF title, returns to its
    // default.
    void showExportProgress() {
        report::PdfExportSettings pdf;
        pdf.showProgress = true;
        window.setPdfSettings(pdf);
        report::XlsxExportSettings xlsx;
        xlsx.showProgress = true;
        window.setXlsxSettings(xlsx);
    }

    // GoogleTest builds a new fixture for each test, so the page, zoom and settings changed in one
    // do not reach the next.
    PreviewWindow window{sample::chainLikeReport(5)};
};

TEST_F(PreviewWindowTest, PageKeysButtonsPageNumberAndOutlineNavigate) {
    EXPECT_EQ(window.currentPage(), 0);
    EXPECT_EQ(child<QLabel>("lblPageCount")->text().trimmed(), QStringLiteral("de 5"));
    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(window.currentPage(), 1);
    // Eight more steps from page 1 would reach 9, well past the last index, 4.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(window.currentPage(), 4) << "stops at the last page";
    QTest::keyClick(&window, Qt::Key_Home);
    EXPECT_EQ(window.currentPage(), 0);
    QTest::keyClick(&window, Qt::Key_PageUp);
    EXPECT_EQ(window.currentPage(), 0) << "stops at the first page";
    QTest::keyClick(&window, Qt::Key_End);
    EXPECT_EQ(window.currentPage(), 4);
    QTest::keyClick(&window, Qt::Key_PageUp);
    EXPECT_EQ(window.currentPage(), 3);
    // Pages count from 0 in the code and from 1 in the box, so index 3 is shown as 4.
    EXPECT_EQ(child<QLineEdit>("edtPage")->text(), QStringLiteral("4"));

    child("btnFirst")->click();
    EXPECT_EQ(window.currentPage(), 0);
    child("btnNext")->click();
    child("btnNext")->click();
    EXPECT_EQ(window.currentPage(), 2);
    child("btnPrior")->click();
    EXPECT_EQ(window.currentPage(), 1);
    child("btnLast")->click();
    EXPECT_EQ(window.currentPage(), 4);

    auto* pageEdit = child<QLineEdit>("edtPage");
    pageEdit->setFocus();
    // The box still shows 5 from the last page; selecting it lets the typed 2 replace that digit
    // instead of joining it.
    pageEdit->selectAll();
    QTest::keyClicks(pageEdit, QStringLiteral("2"));
    QTest::keyClick(pageEdit, Qt::Key_Return);
    EXPECT_EQ(window.currentPage(), 1);

    auto* outline = child<QListWidget>("lstOutline");
    EXPECT_FALSE(outline->isVisible());
    child("btnOutline")->click();
    ASSERT_TRUE(outline->isVisible());
    EXPECT_EQ(outline->count(), 5);
    // The list has to open on the row of the page shown, and choosing a row then moves the window.
    EXPECT_EQ(outline->currentRow(), 1);
    outline->setCurrentRow(3);
    EXPECT_EQ(window.currentPage(), 3);
}

// Keys as a clerk types them reach the widget that has the focus, not the window: on opening, the page
// keys and zoom keys work at once; Tab reaches every button; Esc closes.
TEST_F(PreviewWindowTest, KeyboardAloneTurnsPagesZoomsReachesEveryButtonAndCloses) {
    // Looks the focus up again for every key, because the key before may have moved it.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    };
    // A known start, so that one step up can be checked as 1.25.
    window.setZoomPercent(100);
    press(Qt::Key_End);
    EXPECT_EQ(window.currentPage(), 4);
    press(Qt::Key_Home);
    EXPECT_EQ(window.currentPage(), 0);
    press(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(window.zoom(), 1.25);
    press(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(window.zoom(), 1.0);
    EXPECT_TRUE(child<QLineEdit>("edtFind")->text().isEmpty()) << "page keys typed into the find box";

    QSet<QString> reached;
    // Sixty presses leave ample room to go round the tab order for the twelve names checked; the
    // order itself is not tested.
    for (int i = 0; i < 60; ++i) {
        press(Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    for (const char* name :
         {"btnPrint", "btnPageSetup", "btnOpen", "btnSave", "btnExportPdf", "btnExportXlsx", "btnQuickExport",
          "btnTools", "btnClose", "cmbZoom", "edtFind", "edtPage"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(name))) << name << " cannot be reached by Tab";
    EXPECT_FALSE(reached.contains(QStringLiteral("btnEdit"))) << "a disabled button takes no focus";

    // The tools menu opens from the keyboard, and Esc closes it before it closes the window.
    auto* tools = child("btnTools");
    tools->setFocus(Qt::TabFocusReason);
    // Set before the key is pressed, because the open menu holds that call until it closes; the
    // timer fires inside the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Space on the tools button opened no menu";
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    press(Qt::Key_Space);
    EXPECT_TRUE(window.isVisible());
    // The offscreen platform does not hand the activation back from a closed popup as a desktop does, so
    // the key goes where the window keeps its focus.
    ASSERT_EQ(window.focusWidget(), tools);
    QTest::keyClick(tools, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PreviewWindowTest, ZoomByKeysAndTheZoomBox) {
    window.setZoomPercent(100);
    // The paper is 215.9 mm wide, or 8.5 inches, which at 96 pixels an inch makes 816 pixels.
    EXPECT_NEAR(view()->width(), 215.9 * 96 / 25.4, 1);
    QTest::keyClick(&window, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(window.zoom(), 1.25);
    // Two steps down from 1.25 pass through 1.0 and end at 0.75.
    QTest::keyClick(&window, Qt::Key_Minus);
    QTest::keyClick(&window, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(window.zoom(), 0.75);
    EXPECT_EQ(child<QComboBox>("cmbZoom")->currentText(), QStringLiteral("75%"));

    auto* viewport = child<QScrollArea>("scrPages")->viewport();
    auto* zoomBox = child<QComboBox>("cmbZoom");
    zoomBox->setCurrentIndex(zoomBox->findText(QStringLiteral("Ancho de página")));
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it to have the choice acted on.
    Q_EMIT zoomBox->activated(zoomBox->currentIndex());
    EXPECT_EQ(window.zoomMode(), PreviewWindow::ZoomMode::PageWidth);
    // The page takes the viewport's width less about 4 pixels.
    EXPECT_NEAR(view()->width(), viewport->width() - 4, 2);
    window.setZoomMode(PreviewWindow::ZoomMode::WholePage);
    // The page has to fit in the viewport and still fill it to within 10 pixels.
    EXPECT_LE(view()->height(), viewport->height());
    EXPECT_GT(view()->height(), viewport->height() - 10);
}

TEST_F(PreviewWindowTest, FindMovesToTheHitHighlightsItAndWraps) {
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    auto* findEdit = child<QLineEdit>("edtFind");
    EXPECT_TRUE(findEdit->hasFocus());
    QTest::keyClicks(findEdit, QStringLiteral("445"));
    QTest::keyClick(findEdit, Qt::Key_Return);
    ASSERT_TRUE(window.currentHit().valid());
    EXPECT_EQ(window.currentPage(), 1);
    // The hit's item is an index into the texts of its page and means something only while the hit
    // is valid, hence the assertion before it.
    EXPECT_EQ(window.report().pages[1].texts[std::size_t(window.currentHit().item)].text,
              QStringLiteral("445"));

    // Case and accents are ignored.
    window.setCurrentPage(0);
    ASSERT_TRUE(window.find(QStringLiteral("PEÑALOLÉN Nº 546")));
    EXPECT_EQ(window.currentPage(), 2);
    const report::TextItem& hit = window.report().pages[2].texts[std::size_t(window.currentHit().item)];
    EXPECT_EQ(hit.text, QStringLiteral("Traslado de Peñalolén nº 546"));

    window.setZoomPercent(100);
    // The zoom was just set to 100, and a position on the page times the view's scale gives the
    // pixel in this picture.
    const QImage shown = view()->grab().toImage();
    // Right end of the box, past its text.
    const QPointF blank = QPointF(hit.rect.right() - 3, hit.rect.center().y()) * view()->scale();
    const QColor tint = shown.pixelColor(blank.toPoint());
    // On white paper red and blue are equal, so blue lying more than 60 below red shows a
    // yellowish tint.
    EXPECT_LT(tint.blue(), tint.red() - 60) << "no highlight at the hit";
    window.setCurrentPage(0);
    // Here ñ and é are typed as n and e, and º as o; the search has to end on the same text as
    // before.
    ASSERT_TRUE(window.find(QStringLiteral("penalolen no 546")));
    EXPECT_EQ(window.currentPage(), 2);
    EXPECT_EQ(window.report().pages[2].texts[std::size_t(window.currentHit().item)].text, hit.text);

    window.setCurrentPage(1);
    findEdit->setText(QStringLiteral("Wendax"));
    child("btnFindNext")->click();
    EXPECT_EQ(window.currentHit().page, 1) << "a new text starts on the page shown";
    child("btnFindNext")->click();
    EXPECT_EQ(window.currentHit().page, 2);
    // Two steps back go from page 2 through 1 to 0. One more finds nothing earlier and goes round
    // to the last page, index 4.
    child("btnFindPrior")->click();
    child("btnFindPrior")->click();
    EXPECT_EQ(window.currentHit().page, 0);
    child("btnFindPrior")->click();
    EXPECT_EQ(window.currentHit().page, 4) << "wraps to the end";
    EXPECT_EQ(window.currentPage(), 4);

    EXPECT_FALSE(window.find(QStringLiteral("no está en el informe")));
    // A failed search drops the earlier hit instead of leaving it current.
    EXPECT_FALSE(window.currentHit().valid());
    EXPECT_TRUE(child<QLabel>("lblStatus")->text().startsWith(QStringLiteral("No se encontró")));
}

TEST_F(PreviewWindowTest, SavesOpensAndExportsThroughItsButtons) {
    QTemporaryDir dir;
    QString next;
    // The chooser reads next by reference, so each assignment below decides the file of the click
    // that follows it.
    window.setFileChooser([&](const QString&, const QString&, const QString&, bool) { return next; });
    report::PdfExportSettings pdf;
    pdf.title = QStringLiteral("Cadena de Traslados");
    window.setPdfSettings(pdf);
    window.setQuickExportFolder(dir.path());

    next = dir.filePath(QStringLiteral("guardado.wxp"));
    child("btnSave")->click();
    next = dir.filePath(QStringLiteral("informe.pdf"));
    child("btnExportPdf")->click();
    next = dir.filePath(QStringLiteral("informe.xlsx"));
    child("btnExportXlsx")->click();
    // Quick export does not ask for a path: its file lands in the folder set above under the PDF
    // title, while next still names the xlsx file.
    child("btnQuickExport")->click();
    for (const char* name : {"guardado.wxp", "informe.pdf", "informe.xlsx", "Cadena de Traslados.pdf"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(name)))) << name;
    // The line end after the 5 keeps a count such as 50 from passing.
    EXPECT_TRUE(
        sample::runTool(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("Cadena de Traslados.pdf"))})
            .contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\n"))));

    // Starts from a report without pages, so the five pages and the enabled print button can only
    // come from the file saved above.
    PreviewWindow other{report::PreparedReport{}};
    other.setFileChooser([&](const QString&, const QString&, const QString&, bool) {
        return dir.filePath(QStringLiteral("guardado.wxp"));
    });
    auto* print = other.findChild<QToolButton*>(QStringLiteral("btnPrint"));
    EXPECT_FALSE(print->isEnabled()) << "nothing to print yet";
    other.findChild<QToolButton*>(QStringLiteral("btnOpen"))->click();
    EXPECT_EQ(other.report().pages.size(), 5u);
    EXPECT_EQ(other.currentPage(), 0);
    EXPECT_TRUE(print->isEnabled());
}

// A hostile file reaches the clerk as the file's error, and the report shown stays.
TEST_F(PreviewWindowTest, OpeningAFileOfHugePicturesIsRefusedAndKeepsTheReportShown) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostil.wxp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Twelve pictures of 8000 by 4000 would come to 384 million pixels once decoded.
    file.write(sample::reportWithPictures(12, sample::blackPng(8000, 4000)));
    // Closing flushes the bytes to disk before the window reads the same path.
    file.close();
    QStringList errors;
    platform::application().setErrorHandler(
        [&](const std::exception& error) { errors << QString::fromUtf8(error.what()); });
    window.setFileChooser([&](const QString&, const QString&, const QString&, bool) { return path; });
    child("btnOpen")->click();
    // The handler refers to the local list, so it is removed before the assertion below can end
    // the test early.
    platform::application().setErrorHandler({});
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(u"Archivo de informe preparado no válido"))
        << errors.front().toStdString();
    EXPECT_EQ(window.report().pages.size(), 5u);
}

// Through the system's file dialog, taking the name it suggests: it asks before replacing a file only when
// the export's setting says so, and the export shows its progress only when asked.
TEST_F(PreviewWindowTest, ExportsFollowTheirOverwriteAndProgressSettings) {
    // The four rows hold all four combinations of the two settings, two for each format, so
    // neither setting can pass by following the other.
    const struct {
        const char* button;
        const char* file;
        bool overwritePrompt;
        bool showProgress;
    } cases[] = {
        {"btnExportPdf", "Informe.pdf", false, true},
        {"btnExportPdf", "Informe.pdf", true, false},
        {"btnExportXlsx", "Informe.xlsx", false, false},
        {"btnExportXlsx", "Informe.xlsx", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.overwritePrompt ? " prompt" : "") +
                     (c.showProgress ? " progress" : ""));
        QTemporaryDir dir;
        // The earlier file has the very name the dialog is expected to suggest, which is what
        // makes the overwrite question possible.
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("antes");
        }
        PreviewWindow preview{sample::chainLikeReport(5)};
        report::PdfExportSettings pdf;
        pdf.overwritePrompt = c.overwritePrompt;
        pdf.showProgress = c.showProgress;
        preview.setPdfSettings(pdf);
        report::XlsxExportSettings xlsx;
        xlsx.overwritePrompt = c.overwritePrompt;
        xlsx.showProgress = c.showProgress;
        preview.setXlsxSettings(xlsx);
        preview.setQuickExportFolder(dir.path()); // where the dialog starts, with the suggested name
        preview.show();

        int dialogs = 0, questions = 0;
        // Two timers: the question comes up inside the file dialog's accept, while the first one runs.
        QTimer dialogPoll, questionPoll;
        // Only the topmost modal widget is looked at, so this timer does nothing while the
        // question is up, and the other does nothing while only the file dialog is.
        QObject::connect(&dialogPoll, &QTimer::timeout, [&] {
            if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                // QFileDialog makes accept protected while it is public and virtual in QDialog, so
                // the call goes through the base and still reaches the override.
                static_cast<QDialog*>(files)->accept(); // runs the file dialog's own accept
            }
        });
        QObject::connect(&questionPoll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++questions;
                box->button(QMessageBox::Yes)->click();
            }
        });
        // Started before the click, which does not return until the dialogs have been answered.
        dialogPoll.start(10);
        questionPoll.start(10);
        preview.findChild<QToolButton*>(QString::fromLatin1(c.button))->click();
        dialogPoll.stop();
        questionPoll.stop();

        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(questions, c.overwritePrompt ? 1 : 0);
        // The text written earlier has 5 bytes, so a larger file means the export took its place.
        EXPECT_GT(QFileInfo(path).size(), 5) << "the earlier file was replaced";
        const auto* progress = preview.findChild<QProgressBar*>(QStringLiteral("prbPrepare"));
        // The bar is hidden again by now, but its range and value remain as a trace: with progress
        // shown, its maximum is the 5 pages and its value has moved from 0.
        EXPECT_EQ(progress->maximum() == 5 && progress->value() > 0, c.showProgress);
        EXPECT_FALSE(progress->isVisible());
    }
}

// An export whose target cannot be written tells the clerk why, and leaves no progress bar behind nor
// anything in place of what was there.
TEST_F(PreviewWindowTest, AnExportThatCannotWriteIsAnErrorAndHidesItsProgress) {
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("archivo"));
    {
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("antes");
    }
    const QString folderPdf = dir.filePath(QStringLiteral("carpeta.pdf"));
    const QString folderXlsx = dir.filePath(QStringLiteral("carpeta.xlsx"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("carpeta.pdf")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("carpeta.xlsx")));
    const struct {
        const char* button;
        QString target;
    } cases[] = {
        {"btnExportPdf", plainFile + QStringLiteral("/informe.pdf")}, // a folder that is a file
        {"btnExportXlsx", plainFile + QStringLiteral("/informe.xlsx")},
        {"btnExportPdf", folderPdf}, // a name taken by a folder
        {"btnExportXlsx", folderXlsx},
    };
    showExportProgress();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.target.toStdString());
        QStringList errors;
        platform::application().setErrorHandler([&](const std::exception& error) {
            // A cast to a reference throws if the error is of another type, so only a
            // platform::Error can be recorded here.
            errors << dynamic_cast<const platform::Error&>(error).message();
        });
        window.setFileChooser([&](const QString&, const QString&, const QString&, bool) { return c.target; });
        child(c.button)->click();
        platform::application().setErrorHandler({});
        ASSERT_EQ(errors.size(), 1);
        // The message has to name the full target path, which tells the four cases apart.
        EXPECT_TRUE(errors.front().startsWith(QStringLiteral("No se pudo escribir ") + c.target))
            << errors.front().toStdString();
        EXPECT_FALSE(child<QProgressBar>("prbPrepare")->isVisible());
    }
    EXPECT_TRUE(QFileInfo(folderPdf).isDir());
    EXPECT_TRUE(QFileInfo(folderXlsx).isDir());
    // The three entries are archivo and the two folders. Hidden names are counted as well, so a
    // temporary file beginning with a dot would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3)
        << "a partial file was left behind";
}

// Esc during an export with its progress shown cancels it between pages: the earlier file stays, no
// partial file is left, the window stays open and says so; closing the window does the same.
TEST_F(PreviewWindowTest, EscOrClosingCancelsAnExportMidWay) {
    const struct {
        const char* button;
        const char* file;
        bool close; // close the window instead of pressing Esc
    } cases[] = {
        {"btnExportPdf", "informe.pdf", false},
        {"btnExportXlsx", "informe.xlsx", false},
        {"btnExportXlsx", "informe.xlsx", true},
    };
    showExportProgress();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.close ? " close" : " Esc"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("antes");
        }
        window.setFileChooser([&](const QString&, const QString&, const QString&, bool) { return path; });
        // Queued now, heard by the export between its pages.
        if (c.close)
            QCoreApplication::postEvent(&window, new QCloseEvent);
        else
            QCoreApplication::postEvent(view(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        // The posted event stays queued until the export itself lets events through, so it arrives
        // in the middle of the export without any timing.
        child(c.button)->click();
        // This holds for the close event too: during an export it cancels and does not close.
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(child<QLabel>("lblStatus")->text(), QStringLiteral("Exportación cancelada"));
        EXPECT_FALSE(child<QProgressBar>("prbPrepare")->isVisible());
        EXPECT_TRUE(child("btnExportPdf")->isEnabled()) << "the buttons are back";
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The old content is still there, so the target is replaced only by an export that
        // finishes.
        EXPECT_EQ(kept.readAll(), QByteArray("antes"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "a partial file was left";
    }
    // Without an export running, Esc closes the window as before.
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// A preparer as the engine runs one: a page at a time, asking the callback whether to go on.
struct SlowPreparer {
    int pages = 0;
    // A member rather than a local counter, so a test can read how far the run got after it
    // stopped.
    int prepared = 0;
    bool progressShown = false;
    PreviewWindow* window = nullptr;

    report::PreparedReport operator()(const report::ProgressFn& progress) {
        // One sample page serves as the pattern: it is copied for each step and erased at the end,
        // so 3 pages come from 1 + 3 - 1.
        report::PreparedReport result = sample::chainLikeReport(1);
        for (prepared = 0; prepared < pages; ++prepared) {
            // A cancelled run returns what it has so far, the pattern page included. The window
            // has to discard that, since the cancelling test expects an empty report.
            if (!progress(prepared, pages))
                return result;
            // By the sixth step the progress bar should be up. A test that leaves window null
            // skips this look.
            if (prepared == 5 && window)
                progressShown = window->findChild<QProgressBar*>(QStringLiteral("prbPrepare"))->isVisible();
            result.pages.push_back(result.pages.front());
            // Sets a lower limit on how long a run takes, which the cancelling test relies on.
            QTest::qSleep(1);
        }
        result.pages.erase(0);
        return result;
    }
};

TEST(PreviewPreparationTest, ClosingWhilePreparingCancelsCleanly) {
    // The lambda holds a pointer to the preparer, so the counters read below are those of the
    // actual run, however the window keeps the lambda.
    auto state = std::make_shared<SlowPreparer>();
    // At 1 ms or more a page this run would take at least 100 seconds, so closing after 300 ms
    // falls in the middle of it.
    state->pages = 100000;
    PreviewWindow window([state](const report::ProgressFn& progress) { return (*state)(progress); });
    // The preparer can learn of the window only once it is built, and has to before exec brings it
    // to its sixth step.
    state->window = &window;
    QTimer::singleShot(300, &window, [&window] { window.close(); });
    EXPECT_EQ(window.exec(), QDialog::Rejected);
    EXPECT_TRUE(window.preparationCancelled());
    EXPECT_FALSE(window.isPreparing());
    EXPECT_TRUE(state->progressShown);
    EXPECT_GT(state->prepared, 5);
    EXPECT_LT(state->prepared, state->pages);
    EXPECT_TRUE(window.report().pages.empty());
}

TEST(PreviewPreparationTest, ShowsThePagesOnceTheyAreReadyAndEscapeCloses) {
    auto state = std::make_shared<SlowPreparer>();
    state->pages = 3;
    PreviewWindow window([state](const report::ProgressFn& progress) { return (*state)(progress); });
    window.show();
    // The wait keeps the event loop running while the report is prepared, and gives up after 5
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.report().pages.size() == 3; }, 5000));
    EXPECT_FALSE(window.isPreparing());
    EXPECT_FALSE(window.findChild<QProgressBar*>(QStringLiteral("prbPrepare"))->isVisible());
    EXPECT_EQ(window.currentPage(), 0);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(PreviewPreparationTest, APreparerErrorLeavesExecForTheCaller) {
    // The return type is written out because the body returns nothing it could be deduced from.
    PreviewWindow window([](const report::ProgressFn& progress) -> report::PreparedReport {
        // Reports progress once first, so the error comes during the preparation and not before
        // its first callback.
        progress(0, 1);
        throw platform::DatabaseError(QStringLiteral("sin conexión"));
    });
    // The error has to come out of exec to the caller, whereas a failed export or opening goes to
    // the application's error handler.
    EXPECT_THROW(window.exec(), platform::DatabaseError);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
