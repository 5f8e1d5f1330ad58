#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "suite/controls/TWPField.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/DllUForm.h"
#include "valuelist/TCaptura.h"
#include "window/TFrmNmTivar.h"

#include <QDialog>
#include <QTest>

namespace {

using Picker = WindowFixture;

const QString kListQuery = QStringLiteral(
    " SELECT A.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, A.NRO_CONT  FROM NM_CONTR A, BI_EMPLE B  WHERE B.COD_EMPR = "
    "A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL    AND A.IND_ACTI = 'A'    AND A.COD_EMPR = ");

TEST_F(Picker, ListsTheContractsOfTheCompanyCurrentAtTheClickWithListsReplacedWhole) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    for (int company : {1, 2}) {
        if (company == 2) {
            // The company changes through the selector, as a person changes it.
            QTest::keyClick(w.cmbEmpresa, Qt::Key_Down);
            ASSERT_EQ(platform::application().tag, 2);
        }
        goToChain(1);
        lines().edit();
        for (int opening = 0; opening < 2; ++opening) {
            int listed = -1;
            const int opened = whileModal([&] { clickEllipsis(w); },
                                          [&](QDialog&) { listed = Captura->CdsTmp->recordCount(); });
            EXPECT_EQ(opened, 1) << company;
            EXPECT_EQ(listed, activeContracts(company).size()) << company;
        }
        EXPECT_EQ(w.WPField1->SQL, QStringList{kListQuery + QString::number(company)});
        EXPECT_EQ(w.WPField1->Titulos,
                  (QStringList{QStringLiteral("Identificación"), QStringLiteral("Apellido"),
                               QStringLiteral("Nombre"), QStringLiteral("Contrato")}));
        const QStringList columns{QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};
        EXPECT_EQ(w.WPField1->Variables, columns);
        EXPECT_EQ(w.WPField1->Destino, columns);
        EXPECT_EQ(w.WPField1->DataBaseName, u"DBWendax");
        lines().cancel();
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(Picker, EllipsisOpensTheListOnlyOnTheEmployeeColumnOfALineBeingEditedOrInserted) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    goToChain(1);
    const struct {
        const char* name;
        void (platform::DataSet::*start)();
        int opened;
    } cases[] = {
        {"browse", nullptr, 0},
        {"edit", &platform::DataSet::edit, 1},
        {"insert", &platform::DataSet::insert, 1},
    };
    for (const auto& c : cases) {
        gPField = nullptr;
        w.WPField1->SQL.clear();
        if (c.start)
            (lines().*c.start)();
        EXPECT_EQ(whileModal([&] { clickEllipsis(w); }), c.opened) << c.name;
        EXPECT_EQ(w.WPField1->SQL.isEmpty(), c.opened == 0) << c.name;
        EXPECT_EQ(gPField == w.WPField1, c.opened == 1) << c.name;
        if (c.start) {
            // Another column's edit button event does nothing, whatever the state.
            w.DBGDetalle->setCurrentIndex(
                w.DBGDetalle->model()->index(w.DBGDetalle->currentIndex().row(), 2));
            EXPECT_EQ(whileModal([&] { w.DBGDetalleEditButtonClick(w.DBGDetalle); }), 0) << c.name;
            lines().cancel();
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(Picker, ASenderThatIsNoPickerIsAnInvalidCast) {
    TFrmNmTivar& w = load();
    EXPECT_THROW(w.WPField1AssignSQL(w.DBGDetalle), platform::InvalidCastError);
    goToChain(1);
    lines().edit();
    EXPECT_THROW(w.WPField1Click(w.DBGDetalle), platform::InvalidCastError);
    lines().cancel();
}

} // namespace
