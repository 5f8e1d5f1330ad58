#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/form/RecordCommands.h"
#include "window/TFrmNmTivar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using platform::DataSetState;

class CancelAndRefusal : public WindowFixture {
protected:
    /// The chain numbers of the current chain's lines, as the line grid shows them.
    QStringList lineChains() const {
        QStringList chains;
        const platform::Field* f = lines().fieldByName(QStringLiteral("COD_CADE"));
        for (int row = 0; row < lines().recordCount(); ++row)
            chains << f->textOf(lines().valueAt(row, f));
        return chains;
    }

    static int lineCount(int chain) {
        const int counts[] = {0, 4, 3, 6, 0};
        return counts[chain];
    }

    /// The chain the list, the record view and the data set are on; fails when they disagree.
    static QString chainShown(TFrmNmTivar& w) {
        const QString row = w.DBGFrm->model()->index(w.DBGFrm->currentIndex().row(), 0).data().toString();
        EXPECT_EQ(w.DBEdit1->text(), row);
        return row;
    }

    /// Types a text into a column of the line grid's current row and presses Enter.
    static void typeIntoLine(TFrmNmTivar& w, const char* column, const QString& text) {
        platform::DBGrid& grid = *w.DBGDetalle;
        const int row = std::max(0, grid.currentIndex().row());
        int c = 0;
        while (c < grid.model()->columnCount() && grid.columns().at(c).fieldName != QLatin1String(column))
            ++c;
        grid.setCurrentIndex(grid.model()->index(row, c));
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F2);
        ASSERT_NE(grid.cellEditor(), nullptr);
        grid.cellEditor()->selectAll();
        QTest::keyClicks(grid.cellEditor(), text);
        QTest::keyClick(grid.cellEditor(), Qt::Key_Return);
    }
};

TEST_F(CancelAndRefusal, InsertThenEscInTheListStaysOnTheChainItStartedFromWithItsLines) {
    TFrmNmTivar& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    for (int chain : {1, 2, 4}) {
        w.showListView();
        goToChain(chain);
        w.DBGFrm->setFocus();
        QTest::keyClick(w.DBGFrm, Qt::Key_Insert);
        ASSERT_EQ(headers().state(), DataSetState::Insert) << chain;
        EXPECT_EQ(lines().recordCount(), 0) << chain;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_EQ(headers().state(), DataSetState::Browse) << chain;
        EXPECT_EQ(headers().fieldByName(QStringLiteral("COD_CADE"))->asInteger(), chain);
        EXPECT_EQ(chainShown(w), QString::number(chain));
        EXPECT_EQ(lines().params().paramByName(QStringLiteral("COD_CADE")).value.toInt(), chain);
        EXPECT_EQ(lineChains(), QStringList(lineCount(chain), QString::number(chain))) << chain;
        w.showListView();
        EXPECT_EQ(chainShown(w), QString::number(chain));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// Cancelling a new chain takes the lines posted under it too: asked first, whichever way the clerk
// cancels; answered no, the chain and its line stay as typed.
TEST_F(CancelAndRefusal, CancellingANewChainWithPostedLinesAsksFirst) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    const QStringList contract = activeContracts(1).first().split(u'|');
    using Command = RecordCommands::Command;
    const std::function<void()> ways[] = {
        [&] { QTest::keyClick(w.DBGDetalle, Qt::Key_Escape); },
        [&] {
            for (QAction* a : w.Registro1->actions())
                if (a->objectName() == QStringLiteral("Accion%1").arg(int(Command::Cancel)))
                    a->trigger();
        },
        [&] { QTest::mouseClick(w.WNvgdrFrm->button(platform::DBNavigator::Cancel), Qt::LeftButton); },
    };
    for (const auto answer : {platform::MessageResult::Cancel, platform::MessageResult::Ok})
        for (std::size_t way = 0; way < std::size(ways); ++way) {
            const std::string what =
                std::to_string(way) + (answer == platform::MessageResult::Ok ? " ok" : "");
            if (headers().state() != DataSetState::Insert) {
                goToChain(2);
                headers().insert();
                w.DBGDetalle->setFocus();
                QTest::keyClick(w.DBGDetalle, Qt::Key_Insert);
                lines().fieldByName(QStringLiteral("COD_EMPL"))->setAsString(contract[0]);
                lines().fieldByName(QStringLiteral("NRO_CONT"))->setAsString(contract[1]);
                QTest::keyClick(w.DBGDetalle, Qt::Key_Return);
                ASSERT_EQ(lines().state(), DataSetState::Browse) << errors().join(u'|').toStdString();
            }
            w.DBGDetalle->setFocus();
            messages.clear();
            messages.setAnswer(answer);
            ways[way]();
            ASSERT_EQ(messages.texts(),
                      QStringList{QStringLiteral("¿Descartar la cadena nueva 5 y su línea sin "
                                                 "grabar?")})
                << what;
            if (answer == platform::MessageResult::Cancel) {
                EXPECT_EQ(headers().state(), DataSetState::Insert) << what;
                EXPECT_EQ(lineChains(), QStringList{QStringLiteral("5")}) << what;
            } else {
                EXPECT_EQ(headers().state(), DataSetState::Browse) << what;
                EXPECT_EQ(chainShown(w), QStringLiteral("2")) << what;
                EXPECT_EQ(lineChains(), QStringList(lineCount(2), QStringLiteral("2"))) << what;
            }
        }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(CancelAndRefusal, InsertThenEscInTheLineGridStaysOnTheLineItStartedFrom) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    goToChain(3);
    platform::DBGrid& grid = *w.DBGDetalle;
    for (int row : {0, 2, lineCount(3) - 1}) {
        lines().moveTo(row);
        const QString consecutive = lines().fieldByName(QStringLiteral("COD_CONS"))->asString();
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        ASSERT_EQ(lines().state(), DataSetState::Insert) << row;
        QTest::keyClick(&grid, Qt::Key_Escape);
        ASSERT_EQ(lines().state(), DataSetState::Browse) << row;
        EXPECT_EQ(lines().recNo(), row + 1);
        EXPECT_EQ(lines().fieldByName(QStringLiteral("COD_CONS"))->asString(), consecutive) << row;
        EXPECT_EQ(grid.currentIndex().row(), row);
        EXPECT_EQ(grid.model()->index(row, 0).data().toString(), consecutive);
    }
    EXPECT_EQ(lines().recordCount(), lineCount(3));
}

// The same cancel in the corners a clerk reaches: a chain without lines, an insert already typed into,
// Insert pressed twice. Each leaves the lines as they were and no row that is not in the data.
TEST_F(CancelAndRefusal, CancelledLineInsertsLeaveTheLinesAsTheyWere) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    platform::DBGrid& grid = *w.DBGDetalle;
    const struct {
        const char* name;
        int chain;
        bool typeFirst;   // type an employee code before cancelling
        bool insertTwice; // Insert again on the new row
    } cases[] = {
        {"chain without lines", 4, false, false},
        {"typed into, chain without lines", 4, true, false},
        {"typed into", 3, true, false},
        {"insert twice", 3, false, true},
        {"insert twice, chain without lines", 4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        goToChain(c.chain);
        const QStringList before = lineChains();
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        ASSERT_EQ(lines().state(), DataSetState::Insert);
        if (c.insertTwice)
            QTest::keyClick(&grid, Qt::Key_Insert);
        if (c.typeFirst)
            typeIntoLine(w, "COD_EMPL", activeContracts(1).first().section(u'|', 0, 0));
        // Esc closes an open editor first, then cancels the row.
        for (int i = 0; i < 3 && lines().state() != DataSetState::Browse; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_EQ(lines().state(), DataSetState::Browse);
        EXPECT_EQ(lineChains(), before);
        EXPECT_EQ(grid.model()->rowCount(), int(before.size())) << "a row the data does not have";
        EXPECT_EQ(headers().fieldByName(QStringLiteral("COD_CADE"))->asInteger(), c.chain);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

// The clerk sees the rule's message exactly, once, even when F2 reopens the refused text; where it
// came from is in the box's details only.
TEST_F(CancelAndRefusal, ARefusedContractShowsTheRulesMessageOnceAndWhole) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    goToChain(4);
    const QStringList contracts = activeContracts(1);
    const QString employee = contracts.first().section(u'|', 0, 0);
    const struct {
        const char* name;
        QString employee; // empty: none chosen
        const char* message;
    } cases[] = {
        {"no employee", {}, "No se ha selecionado la identificación del empleado"},
        {"no such contract", employee, "Numero de contrato no existe o no esta activo"},
    };
    for (const auto& c : cases) {
        messages.clear();
        w.DBGDetalle->setFocus();
        QTest::keyClick(w.DBGDetalle, Qt::Key_Insert);
        ASSERT_EQ(lines().state(), DataSetState::Insert);
        if (!c.employee.isEmpty())
            typeIntoLine(w, "COD_EMPL", c.employee);
        ASSERT_TRUE(messages.messages().isEmpty()) << messages.texts().join(u'|').toStdString();
        typeIntoLine(w, "NRO_CONT", QStringLiteral("NO-EXISTE"));
        ASSERT_NE(w.DBGDetalle->cellEditor(), nullptr) << c.name; // the text stays to be fixed
        QTest::keyClick(w.DBGDetalle->cellEditor(), Qt::Key_F2);
        QTest::keyClick(w.DBGDetalle, Qt::Key_F2);
        ASSERT_EQ(messages.messages().size(), 1) << c.name << messages.texts().join(u'|').toStdString();
        const platform::Message& shown = messages.messages().first();
        EXPECT_EQ(shown.text, QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(shown.detail.startsWith(QStringLiteral("Datos para el soporte técnico")) &&
                    shown.detail.endsWith(QStringLiteral("QryDetNmTivarNRO_CONT")))
            << c.name << shown.detail.toStdString();
        EXPECT_EQ(shown.icon, platform::MessageIcon::Error);
        QTest::keyClick(w.DBGDetalle->cellEditor(), Qt::Key_Escape);
        QTest::keyClick(w.DBGDetalle, Qt::Key_Escape);
        ASSERT_EQ(lines().state(), DataSetState::Browse) << c.name;
    }
}

// Ctrl+S while a cell holds text its line refuses: the refusal is told once, by the cell, and nothing is
// saved; the text stays in the cell to be mended.
TEST_F(CancelAndRefusal, SavingOverARefusedCellTellsTheRefusalOnce) {
    TFrmNmTivar& w = load();
    showRecordView(w);
    goToChain(4);
    const QString stored =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1")).toString();
    w.DBGDetalle->setFocus();
    QTest::keyClick(w.DBGDetalle, Qt::Key_Insert);
    typeIntoLine(w, "COD_EMPL", activeContracts(1).first().section(u'|', 0, 0));
    messages.clear();
    platform::DBGrid& grid = *w.DBGDetalle;
    int c = 0;
    while (c < grid.model()->columnCount() && grid.columns().at(c).fieldName != QLatin1String("NRO_CONT"))
        ++c;
    grid.setCurrentIndex(grid.model()->index(std::max(0, grid.currentIndex().row()), c));
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_NE(grid.cellEditor(), nullptr);
    grid.cellEditor()->selectAll();
    QTest::keyClicks(grid.cellEditor(), QStringLiteral("NO-EXISTE"));
    QTest::keyClick(grid.cellEditor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Numero de contrato no existe o no esta activo")});
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->text(), QStringLiteral("NO-EXISTE"));
    EXPECT_EQ(w.LblMensaje->text(), QStringLiteral("No se grabó: los cambios siguen pendientes"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1")).toString(),
              stored);
}

} // namespace
