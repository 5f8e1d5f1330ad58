// Pictures of the window as a clerk sees it, with the checks of what they show. The files land in
// WX_SCREENSHOT_DIR, by default build/screenshots of the source tree:
//   ctest --test-dir build/<name> -L screenshots
#include "ScreenshotFiles.h"
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/report/preview/PreviewWindow.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

class Screenshots : public WindowFixture {
protected:
    /// Chain 5 of company 1 with a line for each of the company's first 30 active contracts.
    void addLongChain() const {
        db.exec(QStringLiteral(
            "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
            "EJE_CUTA, ACT_USUA, ACT_ESTA) VALUES (1, 5, -1, -1, '-1', 'Cadena larga', 'N', "
            "'CLERK1', 'A')"));
        const QStringList contracts = activeContracts(1).mid(0, 30);
        for (int i = 0; i < contracts.size(); ++i) {
            const QStringList parts = contracts[i].split(u'|');
            db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, "
                                   "DES_CADE, EJE_CUTA, ACT_USUA, ACT_ESTA) VALUES (1, 5, %1, %2, '%3', "
                                   "'Cadena larga', 'N', 'CLERK1', 'A')")
                        .arg(i)
                        .arg(parts[0], parts[1]));
        }
    }

    static void save(TFrmNmTivar& w, const QString& name) {
        saveScreenshot(w, QStringLiteral("window-") + name);
    }

    /// No two visible controls of the edit panel overlap, and no caption is cut.
    static void expectPanelClean(const TFrmNmTivar& w) {
        QList<QWidget*> controls;
        for (QObject* child : w.Pnl1->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
                controls << widget;
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " overlaps "
                    << controls[j]->objectName().toStdString();
            EXPECT_TRUE(w.Pnl1->contentsRect().contains(controls[i]->geometry()))
                << controls[i]->objectName().toStdString() << " leaves the panel";
            if (auto* label = qobject_cast<QLabel*>(controls[i])) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
            }
        }
    }
};

TEST_F(Screenshots, ListRecordManyLinesAndLongDescription) {
    addLongChain();
    TFrmNmTivar& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    w.showListView();
    save(w, QStringLiteral("list"));
    expectColumnsFit(*w.DBGFrm, "list");

    goToChain(1);
    w.showRecordView();
    save(w, QStringLiteral("record"));
    expectPanelClean(w);
    expectColumnsFit(*w.DBGDetalle, "lines of chain 1");

    goToChain(3);
    save(w, QStringLiteral("long-description"));
    expectColumnsFit(*w.DBGDetalle, "lines of chain 3");

    goToChain(5);
    ASSERT_EQ(lines().recordCount(), 30);
    lines().last();
    save(w, QStringLiteral("many-lines"));
    expectColumnsFit(*w.DBGDetalle, "lines of chain 5");
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

// The window as a host shows it maximised on the screen of the run (1920 x 1080 at 100 %, 1366 x 768
// at 150 %...), in both views, and the preview opened from it: everything inside the screen, the
// lines taking the height the window has beyond its designed size, nothing cut or covered.
TEST_F(Screenshots, MaximisedOnTheScreenOfTheRunAndThePreviewInsideIt) {
    addLongChain();
    TFrmNmTivar& w = load();
    const QScreen& screen = *QApplication::primaryScreen();
    const QRect free = screen.availableGeometry();
    const QString size = QStringLiteral("%1x%2")
                             .arg(int(screen.geometry().width() * screen.devicePixelRatio()))
                             .arg(int(screen.geometry().height() * screen.devicePixelRatio()));
    w.showMaximized();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_TRUE(free.contains(w.frameGeometry())) << size.toStdString();
    w.showListView();
    saveScreenshot(w, QStringLiteral("window-maximised-") + size + QStringLiteral("-list"));
    expectColumnsFit(*w.DBGFrm, "maximised list");

    goToChain(5);
    w.showRecordView();
    lines().last();
    QApplication::processEvents();
    expectPanelClean(w);
    expectColumnsFit(*w.DBGDetalle, "maximised lines");
    // The panel fills the record area without a scroll bar; the lines grow, five at least in sight.
    const QWidget* area = w.ScBFrm->viewport();
    EXPECT_LE(w.Pnl1->geometry().bottom(), area->height()) << "the panel runs below the area";
    const int rowHeight = w.DBGDetalle->verticalHeader()->defaultSectionSize();
    EXPECT_GE(w.DBGDetalle->viewport()->height() / rowHeight, 5);
    const auto designed = [&w](int pixels) { return qRound(pixels * w.logicalDpiX() / 96.0); };
    EXPECT_GT(w.Pnl1->height(), designed(225)) << "the maximised record area is taller than designed";
    EXPECT_EQ(w.DBGDetalle->height() - designed(124), w.Pnl1->height() - designed(225))
        << "the lines take the extra height";
    EXPECT_LE(w.DBGDetalle->geometry().bottom(), w.WNavegador1->y());
    // The "..." button sits beside the identification, not over it.
    const QModelIndex current = w.DBGDetalle->currentIndex();
    w.DBGDetalle->setCurrentIndex(w.DBGDetalle->model()->index(current.row(), 1));
    QApplication::processEvents();
    ASSERT_TRUE(w.DBGDetalle->editButton()->isVisible());
    saveScreenshot(w, QStringLiteral("window-maximised-") + size + QStringLiteral("-record"));
    const QRect cell = w.DBGDetalle->visualRect(w.DBGDetalle->currentIndex());
    const QString id = w.DBGDetalle->model()->data(w.DBGDetalle->currentIndex()).toString();
    EXPECT_LE(cell.right() - w.DBGDetalle->fontMetrics().horizontalAdvance(id) - 4,
              w.DBGDetalle->editButton()->geometry().left())
        << "the identification does not fit beside the button";

    const int shown = whilePreview(
        [&] { QTest::mouseClick(w.spbPreview, Qt::LeftButton); },
        [&](report::PreviewWindow& preview) {
            EXPECT_TRUE(free.contains(preview.frameGeometry()))
                << "preview " << preview.frameGeometry().height();
            auto* status = preview.findChild<QWidget*>(QStringLiteral("lblStatus"));
            ASSERT_NE(status, nullptr);
            EXPECT_TRUE(preview.rect().contains(QRect(status->mapTo(&preview, QPoint()), status->size())));
            saveScreenshot(preview, QStringLiteral("preview-") + size);
        });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

} // namespace
