// Pictures of the dialogs a clerk opens from the chain window (the preview of the demo report, the
// value list, its query-by-example criteria and the notes), with checks of what they show. The files
// land in WX_SCREENSHOT_DIR, by default build/screenshots of the source tree, at the scale the run
// gives (QT_SCALE_FACTOR; the 200 % pictures end in "-200"):
//   ctest --test-dir build/<name> -L screenshots
#include "ScreenshotFiles.h"
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleObjects.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/report/preview/PreviewWindow.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "valuelist/TCaptura.h"
#include "window/TFrmNmTivar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Adds layout checks to the window fixture. They compare a widget's actual size with its size
// hint, so they follow the font and scale of the run instead of relying on fixed pixel counts.
class DialogScreenshots : public WindowFixture {
protected:
    /// Every label and button of a dialog shows its whole caption.
    static void expectCaptionsWhole(QWidget& dialog) {
        // Hidden and empty labels have nothing to cut off. Word-wrapped ones are skipped because
        // they may be narrower than their hint and still show the whole text on several lines.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty() && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width())
                    << dialog.objectName().toStdString() << ": " << label->text().toStdString();
            }
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty()) {
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << dialog.objectName().toStdString() << ": " << button->text().toStdString();
            }
    }

    /// The preview shows every button of its bar at its default size; edit is there but disabled.
    static void checkPreview(report::PreviewWindow& preview) {
        // The picture is taken before the checks, so it is there to look at even when an assertion
        // ends this function early.
        saveScreenshot(preview, QStringLiteral("preview"));
        auto* bar = preview.findChild<QToolBar*>(QStringLiteral("tbPreview"));
        ASSERT_NE(bar, nullptr);
        // Direct children only: the inner widgets of a bar item have coordinates relative to that
        // item, and comparing those with the bar's rectangle would mean nothing.
        for (QWidget* item : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Qt shows this extension button when the items do not fit the bar, so its being
            // visible means some buttons are out of reach. Other unnamed or "qt_" children are
            // Qt's own parts and are not checked.
            if (item->objectName() == QLatin1String("qt_toolbar_ext_button")) {
                EXPECT_FALSE(item->isVisible()) << "buttons sit behind the overflow arrow";
            } else if (!item->objectName().isEmpty() &&
                       !item->objectName().startsWith(QLatin1String("qt_"))) {
                EXPECT_TRUE(item->isVisible() && bar->rect().contains(item->geometry()))
                    << item->objectName().toStdString() << " out of sight";
            }
        }
        auto* edit = preview.findChild<QToolButton*>(QStringLiteral("btnEdit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isEnabled()); // the report does not allow editing its pages
        ASSERT_NE(preview.findChild<QToolButton*>(QStringLiteral("btnTools")), nullptr);
        expectCaptionsWhole(preview);
    }
};

TEST_F(DialogScreenshots, PreviewOfTheDemoReportShowsEveryButton) {
    TFrmNmTivar& w = load();
    w.show();
    // The checks run while the preview is open, inside the click. The returned count of 1 proves
    // they ran at all; without it a preview that never opened would pass.
    const int shown = whilePreview([&] { QTest::mouseClick(w.spbPreview, Qt::LeftButton); },
                                   [](report::PreviewWindow& preview) { checkPreview(preview); });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(DialogScreenshots, ValueListAndItsCriteria) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    goToChain(1);
    // The line has to be in edit state first, since the value list does not open on a line that is
    // only being looked at.
    lines().edit();
    ModalScript script;
    // The steps follow the dialogs in the order they take control: the value list opens the
    // criteria form, the form is cancelled, and the list, active again, is closed in a second step
    // of its own.
    script
        .on(QStringLiteral("Captura"),
            [&](QWidget* list) {
                saveScreenshot(*list, QStringLiteral("value-list"));
                expectCaptionsWhole(*list);
                expectColumnsFit(*Captura->DBGrid1, "value list");
                QTest::mouseClick(Captura->WSDBQbe1, Qt::LeftButton);
            })
        .on(QStringLiteral("FrmQbe"),
            [&](QWidget* form) {
                saveScreenshot(*form, QStringLiteral("qbe-criteria"));
                expectCaptionsWhole(*form);
                // The criteria rows start right under their headings, however tall the form.
                QLabel *heading = nullptr, *first = nullptr;
                for (QLabel* label : form->findChildren<QLabel*>()) {
                    if (label->text() == u"Campo")
                        heading = label;
                    else if (label->text() == u"Identificación")
                        first = label;
                }
                ASSERT_TRUE(heading && first);
                // The gap from the heading's lower edge to the first row must stay under two
                // heading heights: with a heading 16 pixels tall, less than 32. Rows that spread
                // out over a tall form would exceed it.
                EXPECT_LT(first->y() - heading->geometry().bottom(), 2 * heading->height());
                for (QComboBox* box : form->findChildren<QComboBox*>())
                    EXPECT_GE(box->width(), box->minimumSizeHint().width())
                        << box->objectName().toStdString();
                form->findChild<QPushButton*>(QStringLiteral("BtnCancelar"))->click();
            })
        .on(QStringLiteral("Captura"), [&](QWidget*) { Captura->BitBtn2->click(); });
    // Started before the click, because the click does not return until the dialogs have closed
    // and the script is what closes them.
    script.start();
    clickEllipsis(w);
    // An unfinished script means that some dialog never appeared, so its checks never ran.
    EXPECT_TRUE(script.finished());
    // Drops the edit that was opened only to reach the list.
    lines().cancel();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(DialogScreenshots, NotesWithANote) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    goToChain(3);
    ModalScript script;
    script.on(QStringLiteral("FrmNotas"), [&](QWidget* notes) {
        auto* text = notes->findChild<QPlainTextEdit*>(QStringLiteral("MemNota"));
        text->setPlainText(QStringLiteral("Revisar el contrato del segundo empleado antes del traslado."));
        QTest::mouseClick(notes->findChild<QPushButton*>(QStringLiteral("BtnAgregar")), Qt::LeftButton);
        // Lets pending layout and paint events run, so that the picture and the widths show the
        // note just added.
        QApplication::processEvents();
        saveScreenshot(*notes, QStringLiteral("notes"));
        expectCaptionsWhole(*notes);
        auto* grid = notes->findChild<QTableWidget*>(QStringLiteral("GrdNotas"));
        // The column loop reads items of row 0, so the row must exist before it starts.
        ASSERT_EQ(grid->rowCount(), 1);
        // The last column is left out. The others need the width of their text plus 8 pixels: a
        // text 60 pixels wide calls for a column of at least 68.
        for (int c = 0; c + 1 < grid->columnCount(); ++c)
            EXPECT_GE(grid->columnWidth(c),
                      grid->fontMetrics().horizontalAdvance(grid->item(0, c)->text()) + 8)
                << "notes column " << c;
        // Closing the dialog is what lets the click on the notes button below return.
        notes->findChild<QPushButton*>(QStringLiteral("BtnCerrar"))->click();
    });
    script.start();
    QTest::mouseClick(w.WNotas, Qt::LeftButton);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

} // namespace
