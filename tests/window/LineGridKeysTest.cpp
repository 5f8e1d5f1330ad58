// What Delete, Ctrl+Delete and Insert do in the line grid and elsewhere in the chain window.

#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/DBLookupComboBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/form/RecordCommands.h"
#include "window/TFrmNmTivar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using platform::DataSetState;
using platform::DBNavigator;
using platform::MessageResult;

class LineGridKeys : public WindowFixture {
protected:
    int storedRows(int chain) const {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1")
                        .arg(chain))
            .toInt();
    }
    QString lineQuestion() const {
        const QString name = lines().fieldByName(QStringLiteral("DtfNomEmpl"))->asString().trimmed() + u' ' +
                             lines().fieldByName(QStringLiteral("DtfApeEmpl"))->asString().trimmed();
        return QStringLiteral("¿Borrar la línea %1 (%2) de la cadena 1?")
            .arg(lines().fieldByName(QStringLiteral("COD_CONS"))->asString(), name);
    }
};

const QString kChainQuestion =
    QStringLiteral("¿Borrar la cadena 1, «Traslado sede Bogotá a Medellín», con sus 4 líneas?");

// The "Registro" menu's delete.
QAction* menuDelete(const TFrmNmTivar& w) {
    const QString name = QStringLiteral("Accion%1").arg(int(RecordCommands::Command::Delete));
    for (QAction* a : w.Registro1->actions())
        if (a->objectName() == name)
            return a;
    ADD_FAILURE() << "no delete in the menu";
    return new QAction(w.Registro1);
}

struct DeleteCase {
    const char* name;
    bool inLines; // the line goes, else the chain
    std::function<void(TFrmNmTivar&)> press;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteKeys : public LineGridKeys, public ::testing::WithParamInterface<DeleteCase> {};

// Where the focus is decides what goes, and the question names it; Cancel keeps everything.
TEST_P(DeleteKeys, TakeTheLineInTheLineGridAndTheChainElsewhere) {
    const DeleteCase& c = GetParam();
    TFrmNmTivar& w = load();
    for (MessageResult answer : {MessageResult::Cancel, MessageResult::Ok}) {
        SCOPED_TRACE(answer == MessageResult::Ok ? "OK" : "Cancel");
        showRecordView(w);
        goToChain(1);
        lines().moveTo(1);
        const QString line = lines().fieldByName(QStringLiteral("COD_CONS"))->asString();
        const QString question = c.inLines ? lineQuestion() : kChainQuestion;
        messages.clear();
        messages.setAnswer(answer);
        c.press(w);
        ASSERT_EQ(messages.texts(), QStringList{question});
        const bool gone = answer == MessageResult::Ok;
        if (c.inLines) {
            EXPECT_EQ(lines().recordCount(), gone ? 3 : 4);
            EXPECT_EQ(lines().locate(QStringLiteral("COD_CONS"), line), !gone);
            EXPECT_EQ(headers().fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 1);
            EXPECT_EQ(storedRows(1), 5) << "a line's delete is saved with the chain";
        } else {
            EXPECT_EQ(storedRows(1), gone ? 0 : 5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteKeys,
    ::testing::Values(DeleteCase{"delete_in_the_line_grid", true,
                                 [](TFrmNmTivar& w) {
                                     w.DBGDetalle->setFocus();
                                     QTest::keyClick(w.DBGDetalle, Qt::Key_Delete);
                                 }},
                      DeleteCase{"ctrl_delete_in_the_line_grid", true,
                                 [](TFrmNmTivar& w) {
                                     w.DBGDetalle->setFocus();
                                     QTest::keyClick(w.DBGDetalle, Qt::Key_Delete, Qt::ControlModifier);
                                 }},
                      DeleteCase{"line_navigator", true,
                                 [](TFrmNmTivar& w) {
                                     QTest::mouseClick(w.WNavegador1->button(DBNavigator::Delete),
                                                       Qt::LeftButton);
                                 }},
                      DeleteCase{"menu_in_the_line_grid", true,
                                 [](TFrmNmTivar& w) {
                                     w.DBGDetalle->setFocus();
                                     menuDelete(w)->trigger();
                                 }},
                      DeleteCase{"menu_on_the_description", false,
                                 [](TFrmNmTivar& w) {
                                     w.DBEdit2->setFocus();
                                     menuDelete(w)->trigger();
                                 }},
                      DeleteCase{"ctrl_delete_on_the_executed_flag", false,
                                 [](TFrmNmTivar& w) {
                                     w.dblkcbbdtfEjeCuta->setFocus();
                                     QTest::keyClick(w.dblkcbbdtfEjeCuta, Qt::Key_Delete,
                                                     Qt::ControlModifier);
                                 }},
                      DeleteCase{"delete_in_the_list", false,
                                 [](TFrmNmTivar& w) {
                                     w.showListView();
                                     QTest::keyClick(w.DBGFrm, Qt::Key_Delete);
                                 }},
                      DeleteCase{"chain_navigator", false,
                                 [](TFrmNmTivar& w) {
                                     QTest::mouseClick(w.WNvgdrFrm->button(DBNavigator::Delete),
                                                       Qt::LeftButton);
                                 }}),
    [](const ::testing::TestParamInfo<DeleteCase>& p) { return std::string(p.param.name); });

// A new line starts in the identification, whatever column the cursor was in: what is typed at once
// is the employee's identification.
TEST_F(LineGridKeys, ANewLineStartsInTheIdentification) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    goToChain(1);
    platform::DBGrid& grid = *w.DBGDetalle;
    const QString employee = activeContracts(1).first().section(u'|', 0, 0);
    for (bool navigator : {false, true}) {
        SCOPED_TRACE(navigator ? "navigator" : "Insert");
        grid.setCurrentIndex(grid.model()->index(0, 4)); // the contract
        grid.setFocus();
        if (navigator)
            QTest::mouseClick(w.WNavegador1->button(DBNavigator::Insert), Qt::LeftButton);
        else
            QTest::keyClick(&grid, Qt::Key_Insert);
        ASSERT_EQ(lines().state(), DataSetState::Insert);
        EXPECT_EQ(grid.currentIndex().column(), 1);
        EXPECT_EQ(grid.selectedField()->fieldName(), QStringLiteral("COD_EMPL"));
        grid.setFocus();
        for (QChar digit : employee) // each key goes where the focus is, as a person types
            QTest::keyClicks(QApplication::focusWidget(), QString(digit));
        ASSERT_NE(grid.cellEditor(), nullptr);
        QTest::keyClick(grid.cellEditor(), Qt::Key_Return);
        EXPECT_EQ(lines().fieldByName(QStringLiteral("COD_EMPL"))->asString(), employee);
        EXPECT_TRUE(lines().fieldByName(QStringLiteral("NRO_CONT"))->isNull());
        lines().cancel();
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

} // namespace
