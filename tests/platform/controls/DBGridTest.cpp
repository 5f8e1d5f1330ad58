/*
 * Drives a DBGrid with synthetic mouse and key events and checks that it stays in step with the
 * data set behind it: the current row and the record cursor, the cell editor and the field, the
 * keys that insert, delete, post and cancel, and the colours painted. The fixture builds the grid
 * over the shared source, and each test then compares what the grid, its model and the data set
 * say. Grid rows count from 0 while recNo counts from 1, so row 2 is record 3. Failed writes are
 * expected in the errors list, not as exceptions in the test.
 */
#include "WidgetFixture.h"

#include "platform/controls/DBGrid.h"
#include "platform/controls/DataSetModel.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace platform;
using widgettest::WidgetFixture;

namespace {

// The columns cover three cases: column 0 is the numeric key, column 1 an editable text with the
// ellipsis button, and column 2 the upper-case form of column 1.
class DBGridTest : public WidgetFixture {
protected:
    // The base SetUp must run first, because window and source, both used below, come from it.
    void SetUp() override {
        WidgetFixture::SetUp();
        grid = new DBGrid(window.get());
        grid->setObjectName(QStringLiteral("DBGDetalle"));
        grid->setGeometry(0, 0, 600, 300);
        grid->setColumns({{QStringLiteral("COD_CADE"), {}, 60, false},
                          {QStringLiteral("DES_CADE"), {}, 120, true},
                          {QStringLiteral("DtfMayus"), {}, 120, false}});
        grid->setDataSource(source.get());
        showWindow();
        grid->setFocus();
    }

    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    // The event goes to the viewport, where an item view receives its mouse input, and visualRect
    // is in the same coordinates. The row is the one on screen at that moment, so a row still
    // being inserted counts too.
    void click(int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, column)).center());
    }
    // Moves the record cursor first, so the row is already right when the column is chosen. Both
    // calls take a row from 0: goTo(1, 1) is Berta's DES_CADE.
    void goTo(int row, int column) {
        ds->moveTo(row);
        grid->setCurrentIndex(cell(row, column));
    }
    // The first key opens the editor (auto edit); the rest go to the editor.
    void type(const QString& text) {
        // For "Zed" the grid gets Z and the editor it opens gets "ed". The text must not be empty,
        // since at(0) is read unchecked.
        QTest::keyClick(grid, text.at(0).toLatin1());
        // A failed ASSERT leaves only this helper, not the calling test; it keeps the next line
        // from using a null editor.
        ASSERT_NE(grid->cellEditor(), nullptr);
        QTest::keyClicks(grid->cellEditor(), text.mid(1));
    }
    // Qt offers an ignored key press to the parent widgets, so false means that neither the grid
    // nor a parent up to its window took the key.
    bool keyAccepted(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(grid, &press);
        return press.isAccepted();
    }

    // Owned by window as its Qt parent, so no test deletes it.
    DBGrid* grid = nullptr;
};

TEST_F(DBGridTest, GridRowAndCursorFollowEachOther) {
    click(2, 0);
    EXPECT_EQ(ds->recNo(), 3);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(ds->recNo(), 4);

    ds->first();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, {}));
    ds->last();
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("\u25BA"));
    EXPECT_EQ(grid->currentIndex().column(), 0) << "the cursor move keeps the column";
}

// Column 1 has no title in the list, so its header falls back on the field's display label.
TEST_F(DBGridTest, ColumnsComeFromTheListWithTitlesAndWidths) {
    ASSERT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descripción"));
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 60);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), 120);

    // A label given after the set opened shows once the columns are laid out again.
    name->setDisplayLabel(QStringLiteral("Nombre"));
    // 77 plays a width dragged by the user; laying the columns out again returns to the 120 of the
    // list.
    grid->horizontalHeader()->resizeSection(2, 77);
    grid->layoutColumns();
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(2), 120);

    // Rows going away reset the model; the user's widths stay.
    grid->horizontalHeader()->resizeSection(2, 77);
    ds->remove();
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(2), 77);
}

// The button is shown only where the column has one, and it sits inside the current cell. The
// handler notes field and value at the moment of the click, which shows whether typed text had
// already been written by then.
TEST_F(DBGridTest, EllipsisButtonOnTheCurrentCellRaisesTheEventWithTheSelectedField) {
    QStringList clicks;
    grid->onEditButtonClick = [&] {
        clicks << grid->selectedField()->fieldName() + QLatin1Char('=') + grid->selectedField()->asString();
    };
    goTo(1, 0);
    EXPECT_FALSE(grid->editButton()->isVisible()) << "the key column has no button";

    goTo(1, 1);
    ASSERT_TRUE(grid->editButton()->isVisible());
    EXPECT_TRUE(grid->visualRect(cell(1, 1)).contains(grid->editButton()->geometry().center()));
    QTest::mouseClick(grid->editButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("DES_CADE=Berta")});

    // Text typed into the cell reaches the field before the event runs.
    type(QStringLiteral("Bo"));
    QTest::mouseClick(grid->editButton(), Qt::LeftButton);
    EXPECT_EQ(clicks.last(), QStringLiteral("DES_CADE=Bo"));
    EXPECT_EQ(grid->cellEditor(), nullptr);

    grid->setReadOnly(true);
    EXPECT_FALSE(grid->editButton()->isVisible());
}

TEST_F(DBGridTest, TypingEditsTheCellEnterWritesAndAdvancesThenPosts) {
    goTo(1, 1);
    type(QStringLiteral("Zed"));
    EXPECT_EQ(ds->state(), DataSetState::Edit) << "auto edit on the first key";
    EXPECT_EQ(name->asString(), QStringLiteral("Berta")) << "nothing written before Enter";

    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->cellEditor(), nullptr);
    EXPECT_EQ(name->asString(), QStringLiteral("Zed"));
    EXPECT_EQ(grid->currentIndex().column(), 2);
    // Column 2 is calculated from DES_CADE, so it shows the new value before the record is posted.
    EXPECT_EQ(grid->model()->index(1, 2).data().toString(), QStringLiteral("ZED"));

    // The editor is closed and the last column is current, so this Enter goes to the grid and
    // posts the record.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(ds->changeCount(), 1);

    // F2 opens the editor on the cell's text; Esc closes it, a second Esc cancels the record.
    goTo(2, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->cellEditor(), nullptr);
    EXPECT_EQ(grid->cellEditor()->text(), QStringLiteral("Carla"));
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("xx"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid->cellEditor(), nullptr);
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    // Sent to the grid, since the first Esc has removed the editor while the set stayed in Edit.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(name->asString(), QStringLiteral("Carla"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A write can fail because the field cannot convert the text (7x) or because onChange throws
// (Mal). Both must end alike: one error reported, the editor open with its text, and the cursor
// still on record 2.
TEST_F(DBGridTest, ARefusedWriteGoesToTheErrorHandlerAndKeepsTheTypedText) {
    name->onChange = [](Field& f) {
        if (f.asString() == QLatin1String("Mal"))
            throw Error(QStringLiteral("Descripción no permitida"));
    };
    struct Case {
        int column;
        QString typed;
        QString error;
    };
    for (const Case& c : {Case{0, QStringLiteral("7x"), QStringLiteral("debe ser un número")},
                          Case{1, QStringLiteral("Mal"), QStringLiteral("Descripción no permitida")}}) {
        errors.clear();
        goTo(1, c.column);
        type(c.typed);
        QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
        ASSERT_EQ(errors.size(), 1) << c.typed.toStdString();
        EXPECT_TRUE(errors.first().contains(c.error)) << errors.first().toStdString();
        ASSERT_NE(grid->cellEditor(), nullptr) << "the editor stays open";
        EXPECT_EQ(grid->cellEditor()->text(), c.typed);

        // Clicking another row does not leave the refused cell.
        click(3, 0);
        EXPECT_EQ(grid->currentIndex().row(), 1);
        EXPECT_EQ(ds->recNo(), 2);

        // Esc drops the refused text and cancel ends the edit, so the next case starts from an
        // unchanged record.
        QTest::keyClick(grid->cellEditor(), Qt::Key_Escape);
        EXPECT_EQ(grid->cellEditor(), nullptr);
        ds->cancel();
    }
}

// The new row takes position 1, so the grid shows Ana, the new row, Berta, Carla, Dora. Row 3 is
// therefore Carla at the click, and once the empty row is dropped she is in row 2.
TEST_F(DBGridTest, InsertKeyInsertsAndLeavingTheNewRowByClickLandsOnTheClickedRecord) {
    goTo(1, 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // Nothing typed: the new row is dropped, and the click lands on the row shown under the mouse.
    click(3, 0);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(name->asString(), QStringLiteral("Carla"));
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // Something typed: the new row is kept.
    QTest::keyClick(grid, Qt::Key_Insert);
    // The last click left column 0 current, and the numeric key would refuse "Nueva".
    grid->setCurrentIndex(cell(2, 1));
    type(QStringLiteral("Nueva"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    // With the new row at 2, Dora is in row 4. This row is posted on leaving, so nothing shifts
    // and five records remain.
    click(4, 0);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(ds->recordCount(), 5);
    EXPECT_EQ(name->asString(), QStringLiteral("Dora"));
    EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("Nueva"));
}

// MessageRecorder replies with the answer set beforehand, so setAnswer has to come before the key
// that raises the question.
TEST_F(DBGridTest, CtrlDeleteAsksFirstWhenConfirmIsOn) {
    MessageRecorder messages;
    goTo(1, 0);
    messages.setAnswer(MessageResult::Cancel);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("¿Borrar el registro?")});
    EXPECT_EQ(ds->recordCount(), 4);

    messages.setAnswer(MessageResult::Ok);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds->recordCount(), 3);
    // The record after the deleted one becomes current and moves up into the same row.
    EXPECT_EQ(name->asString(), QStringLiteral("Carla"));
    EXPECT_EQ(grid->currentIndex().row(), 1);

    grid->setConfirmDelete(false);
    messages.clear();
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(ds->recordCount(), 2);
}

TEST_F(DBGridTest, AReadOnlyGridEditsNothingAndLeavesEnterAndEscToTheDialog) {
    grid->setReadOnly(true);
    goTo(1, 1);
    // A letter, F2 and Insert are the three ways into an edit from the keyboard; none may work
    // here.
    QTest::keyClick(grid, 'q');
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(grid->cellEditor(), nullptr);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_FALSE(keyAccepted(Qt::Key_Return));
    EXPECT_FALSE(keyAccepted(Qt::Key_Escape));

    int doubleClicks = 0;
    grid->onDoubleClick = [&] { ++doubleClicks; };
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(2, 0)).center());
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(ds->recNo(), 3);
    // Four rows do not fill the grid's height, so a point 5 pixels above the bottom edge hits no
    // record and must not raise the event.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, grid->viewport()->height() - 5));
    EXPECT_EQ(doubleClicks, 1) << "below the last row";
}

// Rows alternate from row 0: 0 and 2 take colour A, 1 and 3 colour B. The focus colour covers only
// the current cell, so (2, 0) shows it while (2, 2) keeps A.
TEST_F(DBGridTest, RowsAndTheCurrentCellArePaintedInTheirColours) {
    const QColor a(250, 0, 0), b(0, 200, 0), focus(0, 0, 240);
    grid->setColorFilaA(a);
    grid->setColorFilaB(b);
    grid->setColorFoco(focus);
    goTo(2, 0);
    const QImage image = grid->viewport()->grab().toImage();
    // Sample away from the text (numbers at the right, names at the left) and the grid lines.
    const auto colourAt = [&](int row, int column) {
        const QRect r = grid->visualRect(cell(row, column));
        return QColor(image.pixel(column == 0 ? r.left() + 8 : r.right() - 25, r.center().y()));
    };
    EXPECT_EQ(colourAt(0, 2), a);
    EXPECT_EQ(colourAt(1, 2), b);
    EXPECT_EQ(colourAt(2, 2), a);
    EXPECT_EQ(colourAt(3, 0), b);
    EXPECT_EQ(colourAt(2, 0), focus);
}

} // namespace
