// Pictures of the window as a clerk sees it, with the checks of what they show. The files land in
// WX_SCREENSHOT_DIR, by default build/screenshots of the source tree:
//   ctest --test-dir build/<name> -L screenshots
#include "ScreenshotFiles.h"
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QSqlQuery>
#include <QStackedWidget>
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

} // namespace
