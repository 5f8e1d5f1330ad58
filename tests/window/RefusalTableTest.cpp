// After a value the line rules or the field refused and Esc, the grid and the lines agree: the editor
// shows what the row holds and every command acts on the row the clerk sees highlighted.

#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>

namespace {

using platform::DataSetState;

enum class Refusal { Employee, Contract, NotANumber, TooLong };
enum class Command { Delete, CtrlDelete, Insert, F2, Down, CtrlS };

struct RefusalCase {
    Refusal refusal;
    Command command;
};

std::string nameOf(const RefusalCase& c) {
    const char* refusals[] = {"employee", "contract", "not_a_number", "too_long"};
    const char* commands[] = {"delete", "ctrl_delete", "insert", "f2", "down", "ctrl_s"};
    return std::string(refusals[int(c.refusal)]) + "_then_" + commands[int(c.command)];
}

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << nameOf(c);
}

class RefusalThenCommand : public WindowFixture, public ::testing::WithParamInterface<RefusalCase> {
protected:
    TFrmNmTivar* window = nullptr;

    int column(const char* field) const {
        const platform::DBGrid& grid = *window->DBGDetalle;
        for (int c = 0; c < grid.columns().size(); ++c)
            if (grid.columns().at(c).fieldName == QLatin1String(field))
                return c;
        return -1;
    }
    /// Opens the editor on `field` of the grid's current row, as F2 does, with its text selected.
    QLineEdit& openEditor(const char* field) {
        platform::DBGrid& grid = *window->DBGDetalle;
        grid.setCurrentIndex(grid.model()->index(grid.currentIndex().row(), column(field)));
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_NE(grid.cellEditor(), nullptr);
        grid.cellEditor()->selectAll();
        return *grid.cellEditor();
    }
    void refuse(Refusal refusal) {
        platform::DBGrid& grid = *window->DBGDetalle;
        switch (refusal) {
        case Refusal::Employee: // a contract for a new line without employee
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_Insert);
            QTest::keyClicks(&openEditor("NRO_CONT"), QStringLiteral("0042"));
            break;
        case Refusal::Contract:
            QTest::keyClicks(&openEditor("NRO_CONT"), QStringLiteral("NO-EXISTE"));
            break;
        case Refusal::NotANumber:
            QTest::keyClicks(&openEditor("COD_EMPL"), QStringLiteral("abc"));
            break;
        case Refusal::TooLong:
            QApplication::clipboard()->setText(QStringLiteral("1234567890123"));
            QTest::keyClick(&openEditor("NRO_CONT"), Qt::Key_V, Qt::ControlModifier);
            QApplication::processEvents();
            return;
        }
        QTest::keyClick(grid.cellEditor(), Qt::Key_Return);
    }
    /// The row the grid highlights; fails unless it is the lines' own row and the only one selected.
    int highlighted() const {
        const platform::DBGrid& grid = *window->DBGDetalle;
        const int row = grid.currentIndex().row();
        EXPECT_EQ(row, lines().currentRow()) << "the highlighted row is the data set's";
        const QModelIndexList selected = grid.selectionModel()->selectedRows();
        EXPECT_EQ(selected.size(), 1);
        if (!selected.isEmpty()) {
            EXPECT_EQ(selected.first().row(), row);
        }
        return row;
    }
    QString consecutiveAt(int row) const {
        return window->DBGDetalle->model()->index(row, 0).data().toString();
    }
};

TEST_P(RefusalThenCommand, TheHighlightedRowIsTheOneActedOn) {
    const RefusalCase& c = GetParam();
    TFrmNmTivar& w = load();
    window = &w;
    showRecordView(w);
    goToChain(3);
    platform::DBGrid& grid = *w.DBGDetalle;
    lines().moveTo(2);
    grid.setFocus();
    const char* field = c.refusal == Refusal::NotANumber ? "COD_EMPL" : "NRO_CONT";
    const QString stored =
        c.refusal == Refusal::Employee ? QString() : lines().fieldByName(QLatin1String(field))->asString();
    refuse(c.refusal);
    ASSERT_FALSE(messages.messages().isEmpty()) << "refused";
    messages.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    const QModelIndex cell = grid.currentIndex();
    ASSERT_EQ(grid.columns().at(cell.column()).fieldName, QLatin1String(field));
    EXPECT_EQ(grid.cellEditor() ? grid.cellEditor()->text() : cell.data().toString(), stored)
        << "Esc shows what the row held before the refused text";
    EXPECT_EQ(lines().fieldByName(QLatin1String(field))->asString(), stored);
    const int before = highlighted();
    const QString line = consecutiveAt(before);
    switch (c.command) {
    case Command::Delete:
    case Command::CtrlDelete:
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Delete,
                        c.command == Command::Delete ? Qt::NoModifier : Qt::ControlModifier);
        EXPECT_FALSE(lines().locate(QStringLiteral("COD_CONS"), line) && c.refusal != Refusal::Employee)
            << "the highlighted line is the one deleted: " << line.toStdString();
        break;
    case Command::Insert:
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        break;
    case Command::F2:
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F2);
        break;
    case Command::Down:
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Down);
        break;
    case Command::CtrlS:
        QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
        break;
    }
    highlighted();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE NRO_CONT IN ('NO-EXISTE', "
                                       "'1234567890123') OR COD_EMPL IS NULL"))
                  .toInt(),
              0)
        << "no refused value stored";
}

std::vector<RefusalCase> allCases() {
    std::vector<RefusalCase> cases;
    for (Refusal r : {Refusal::Employee, Refusal::Contract, Refusal::NotANumber, Refusal::TooLong})
        for (Command c : {Command::Delete, Command::CtrlDelete, Command::Insert, Command::F2, Command::Down,
                          Command::CtrlS})
            cases.push_back({r, c});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalThenCommand, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& p) { return nameOf(p.param); });

} // namespace
