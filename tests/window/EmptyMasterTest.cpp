// Every path that reads the chain list again, with a list that comes back empty: no lines stay on
// screen and none can be inserted or saved.

#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "suite/controls/QbeCriterion.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace {

using platform::DataSetState;
using platform::DBNavigator;

// Only the start of the message; it is compared with startsWith, so text may follow it.
const QString kNoChain = QStringLiteral("No hay ninguna cadena en pantalla");

// One way of ending up with an empty chain list. The action must leave the headers empty by the
// time it returns, because the test asserts that straight after calling it.
struct ReloadPath {
    const char* name;
    std::function<void(TFrmNmTivar&, testsupport::TestDatabase&)> empty;
};

// Only company 1's chains have "Traslado" in their description.
const QbeCriteria kTraslado{{QStringLiteral("DES_CADE"), platform::FieldType::String, QbeOperator::Contiene,
                             QStringLiteral("Traslado")}};

// The deleting path stands last because it removes company 1's rows from the database itself, and
// between paths only the module is unloaded. A path placed after it would need chain 1 again.
const ReloadPath kPaths[] = {
    {"company change under criteria that hide the new company's chains",
     [](TFrmNmTivar& w, testsupport::TestDatabase&) {
         // The criteria let chains of company 1 through, so the list becomes empty only with the
         // change of company, not already with this query.
         w.DBQbe1->setCriteria(kTraslado);
         w.DBQbe1->Kquery({});
         w.cmbEmpresa->setFocus();
         QTest::keyClick(w.cmbEmpresa, Qt::Key_Down);
     }},
    {"query by example that finds no chain",
     [](TFrmNmTivar& w, testsupport::TestDatabase&) {
         w.DBQbe1->setCriteria({{QStringLiteral("DES_CADE"), platform::FieldType::String, QbeOperator::Igual,
                                 QStringLiteral("no existe")}});
         w.DBQbe1->Kquery({});
     }},
    {"filter that hides every chain",
     [](TFrmNmTivar&, testsupport::TestDatabase&) {
         // COD_CONS = -1 picks the header rows, and no chain has number 99, so nothing passes.
         DtmNmTivar->QryNmTivar->setFilter(QStringLiteral("COD_CONS = -1 AND COD_CADE = 99"));
     }},
    {"refresh after another workstation deleted the company's chains",
     [](TFrmNmTivar& w, testsupport::TestDatabase& db) {
         // Deleted by plain SQL, so the open data sets know nothing of it until Refresh reads
         // again.
         db.exec(QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_EMPR = 1"));
         w.WNvgdrFrm->click(DBNavigator::Refresh);
     }},
};

using EmptyMaster = WindowFixture;

TEST_F(EmptyMaster, NoLinesStayAndNoneIsInsertedOrSaved) {
    for (const ReloadPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        TFrmNmTivar& w = load();
        showRecordView(w);
        goToChain(1);
        // There must be lines to begin with, otherwise finding none afterwards would say nothing.
        ASSERT_GT(lines().recordCount(), 0);
        path.empty(w, db);
        ASSERT_TRUE(headers().isEmpty());
        EXPECT_EQ(lines().recordCount(), 0);
        EXPECT_EQ(w.DBGDetalle->model()->rowCount(), 0) << "no line of another chain on screen";

        // Counted after the path has run, since one path deletes rows itself. From here on the
        // number must not change.
        const int stored = db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR")).toInt();
        // Messages from the reload are dropped, so the count below covers only the attempts that
        // follow.
        messages.clear();
        w.DBGDetalle->setFocus();
        QTest::keyClick(w.DBGDetalle, Qt::Key_Insert);
        EXPECT_EQ(lines().state(), DataSetState::Browse);
        QTest::mouseClick(w.WNavegador1->button(DBNavigator::Insert), Qt::LeftButton);
        EXPECT_EQ(lines().state(), DataSetState::Browse);
        w.DBGDetalle->setFocus();
        QTest::keyClick(w.DBGDetalle, Qt::Key_Return);
        QTest::keyClick(w.DBGDetalle, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR")).toInt(), stored);
        EXPECT_EQ(w.DBGDetalle->model()->rowCount(), 0);
        const QStringList shown = errors();
        // The four attempts, Insert by key and by button, Return and Ctrl+S, must give exactly two
        // messages between them.
        ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.first().startsWith(kNoChain)) << shown.first().toStdString();
        // The next path needs a newly loaded window, without the criteria or filter set in this
        // one.
        ModuleLoader::unload();
    }
}

} // namespace
