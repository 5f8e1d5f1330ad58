/*
 * Tests an edit box, a lookup combo box and a navigator bound to the fixture's data source, by
 * sending keys and clicks and then reading the set, its fields and the collected errors. Data runs
 * both ways: a cursor move or a write in code must show in the control, and input in the control
 * must start an edit and reach the field. Typed text stays in the edit box until it is committed
 * by Enter, by loss of focus or by code. The last test joins the edit box, a grid and the
 * navigator on one source, where pending text has to be written before the record is posted.
 */
#include "WidgetFixture.h"

#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/DBLookupComboBox.h"
#include "platform/controls/DBNavigator.h"
#include "platform/runtime/MessageBox.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace platform;
using widgettest::WidgetFixture;

namespace {

// ---------------------------------------------------------------- edit box

class DBEditTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        edit = new DBEdit(window.get());
        edit->setDataSource(source.get());
        edit->setDataField(QStringLiteral("DES_CADE"));
        // A second widget that can take the focus away from the edit box, which is one of the ways
        // its text gets written.
        other = new QLineEdit(window.get());
        other->move(0, 40);
        showWindow();
        edit->setFocus();
    }
    DBEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DBEditTest, ShowsTheFieldAndFollowsTheCursor) {
    EXPECT_EQ(edit->text(), QStringLiteral("Ana"));
    EXPECT_EQ(edit->maxLength(), 10) << "from the field's size";
    ds->next();
    EXPECT_EQ(edit->text(), QStringLiteral("Berta"));
    ds->edit();
    name->setAsString(QStringLiteral("Bea"));
    EXPECT_EQ(edit->text(), QStringLiteral("Bea"));
    // Lifts the limit of 10 taken from the field; 32767 is QLineEdit's own default maximum.
    edit->setMaxLength(0);
    EXPECT_EQ(edit->maxLength(), 32767) << "0 is no limit";
}

TEST_F(DBEditTest, TypingStartsTheEditAndEnterOrLeavingWritesTheField) {
    // End puts the cursor behind "Ana", so the keys append: "Ana" and "lia" give "Analia".
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("lia"));
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    EXPECT_EQ(name->asString(), QStringLiteral("Ana")) << "written when editing finishes";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(name->asString(), QStringLiteral("Analia"));

    // Starts a second edit that ends without Enter: the focus change alone must write "Anali".
    QTest::keyClick(edit, Qt::Key_Backspace);
    other->setFocus();
    EXPECT_EQ(name->asString(), QStringLiteral("Anali"));

    // Esc puts the field's text back.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("zz"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("Anali"));
    EXPECT_TRUE(errors.isEmpty());
}

// Starting the edit on the first key must not reload the text and lose the selection, or "C" would
// be added to "Ana" instead of replacing it.
TEST_F(DBEditTest, TypingOverASelectionReplacesItAndAnotherRecordShowsFromItsStart) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("C")); // the first key starts the edit
    EXPECT_EQ(edit->text(), QStringLiteral("C"));
    // Writes the pending text without a key or a focus change, so that the post below stores it.
    edit->commit();
    EXPECT_EQ(name->asString(), QStringLiteral("C"));
    ds->post();
    ds->next();
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(DBEditTest, ARefusedTextStaysAndAnEditThatIsNotAllowedTypesNothing) {
    // Binds the box to the numeric key, a field that cannot take "1x". The box keeps the refused
    // text while the field keeps 1.
    edit->setDataField(QStringLiteral("COD_CADE"));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("1x"));
    EXPECT_EQ(id->asInteger(), 1);
    ds->cancel();
    EXPECT_EQ(edit->text(), QStringLiteral("1")) << "the record changed: the typed text goes";

    // Without auto edit a key cannot start an edit, so the box must drop the key instead of
    // showing text that could not be written.
    source->setAutoEdit(false);
    QTest::keyClicks(edit, QStringLiteral("9"));
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(ds->state(), DataSetState::Browse);

    // Auto edit is turned on again so that only the disabled state can stop the key.
    source->setAutoEdit(true);
    edit->setEnabled(false);
    QTest::keyClicks(edit, QStringLiteral("9"));
    EXPECT_EQ(ds->state(), DataSetState::Browse);
}

// The limit of 10 counts UTF-16 units, and the emoji takes two. After "Ana12345" 8 + 2 = 10 fits;
// after "Ana123456" 9 + 2 = 11 does not, and nothing is inserted rather than half a pair. Typing
// beyond the limit is cut off silently, while a paste of 8 onto "Ana" makes 11 and is refused
// whole with a message.
TEST_F(DBEditTest, TextStopsAtTheFieldsSizeWholeCharactersOnlyAndAPasteThatDoesNotFitSaysSo) {
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    // keyClicks sends one QChar per event and would split the emoji; here both halves travel in
    // one event.
    const auto key = [&](const QString& text) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
    };
    // act runs on the box after it was filled with start; told says whether the message about the
    // refused paste is expected.
    struct Case {
        const char* name;
        QString start;
        std::function<void()> act;
        QString shown;
        bool told;
    };
    // Line breaks are dealt with before the length is judged: "1234567" with its trailing break
    // adds 7 to 3 and just fits.
    const Case cases[] = {
        {"typing stops at the size", QStringLiteral("Ana"),
         [&] { QTest::keyClicks(edit, QStringLiteral("1234567890")); }, QStringLiteral("Ana1234567"), false},
        {"a paste that does not fit is refused whole", QStringLiteral("Ana"),
         [&] { edit->insert(QStringLiteral("12345678")); }, QStringLiteral("Ana"), true},
        {"a paste that fits", QStringLiteral("Ana"), [&] { edit->insert(QStringLiteral("1234") + emoji); },
         QStringLiteral("Ana1234") + emoji, false},
        {"a whole character fills the last two places", QStringLiteral("Ana12345"), [&] { key(emoji); },
         QStringLiteral("Ana12345") + emoji, false},
        {"half a character never goes in", QStringLiteral("Ana123456"), [&] { key(emoji); },
         QStringLiteral("Ana123456"), false},
        // A spreadsheet cell copies with its line break, which fits nowhere in one line.
        {"a copied cell goes in without its line break", QStringLiteral("Ana"),
         [&] { edit->insert(QStringLiteral("1234567\r\n")); }, QStringLiteral("Ana1234567"), false},
        {"a break inside a paste becomes a blank", QString(),
         [&] { edit->insert(QStringLiteral("Ana\nLuis\n")); }, QStringLiteral("Ana Luis"), false},
    };
    MessageRecorder messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        edit->setText(c.start);
        // Puts the cursor behind the start text with nothing selected, since the cases expect text
        // to be appended.
        edit->end(false);
        c.act();
        // Runs pending events before the checks, so that a message raised through the event loop
        // is counted too.
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(messages.texts(), c.told
                                        ? QStringList{QStringLiteral(
                                              "El texto no cabe: el campo admite como máximo 10 caracteres y "
                                              "quedaría con 11. No se pegó nada.")}
                                        : QStringList{});
    }
}

// ---------------------------------------------------------------- lookup combo box

class DBLookupComboBoxTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        combo = new DBLookupComboBox(window.get());
        combo->setObjectName(QStringLiteral("dblkcbbdtfEjeCuta"));
        combo->setDataSource(source.get());
        // The combo is bound to the lookup field, not to the key field. A pick writes the key,
        // here flag, and the lookup field gets its word from that.
        combo->setDataField(QStringLiteral("dtfEjeCuta"));
        showWindow();
        combo->setFocus();
    }
    DBLookupComboBox* combo = nullptr;
};

TEST_F(DBLookupComboBoxTest, ListsTheLookupWordsShowsTheCurrentOneAndWritesThePickedKey) {
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("SI"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("NO"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("SI"));
    ds->next();
    EXPECT_EQ(combo->currentText(), QStringLiteral("NO"));

    // Up moves from NO at index 1 to SI at index 0 and counts as a pick: the set goes into Edit
    // and flag receives S.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    EXPECT_EQ(flag->asString(), QStringLiteral("S"));
    EXPECT_EQ(flagWord->asString(), QStringLiteral("SI"));
    ds->post();
    EXPECT_EQ(combo->currentText(), QStringLiteral("SI"));

    // A key that the list does not hold shows nothing.
    ds->edit();
    flag->setAsString(QStringLiteral("X"));
    EXPECT_EQ(combo->currentIndex(), -1);
    ds->cancel();

    // The list follows its set.
    siNo->append();
    siNo->fieldByName(QStringLiteral("COD_SELE"))->setAsString(QStringLiteral("T"));
    siNo->fieldByName(QStringLiteral("DES_SELE"))->setAsString(QStringLiteral("TA"));
    siNo->post();
    EXPECT_EQ(combo->count(), 3);
    EXPECT_TRUE(errors.isEmpty());
}

// ---------------------------------------------------------------- navigator

class DBNavigatorTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        nav = new DBNavigator(window.get());
        nav->setObjectName(QStringLiteral("WNavegador1"));
        nav->setDataSource(source.get());
        showWindow();
    }
    // The enabled buttons as letters in button order: F P N L I D E S C R.
    QString enabled() const {
        const QString letters = QStringLiteral("FPNLIDESCR");
        QString out;
        // Each button is a single bit in list order, so position and flag go together: i = 2 gives
        // flag 4 and the letter N. A dot marks a disabled button.
        for (int i = 0; i < DBNavigator::buttonCount; ++i)
            out += nav->button(DBNavigator::Button(1 << i))->isEnabled() ? letters.at(i) : QLatin1Char('.');
        return out;
    }
    void press(DBNavigator::Button b) { QTest::mouseClick(nav->button(b), Qt::LeftButton); }

    DBNavigator* nav = nullptr;
};

TEST_F(DBNavigatorTest, ButtonsCarryTheirNamesHintsAndSettings) {
    const QStringList names{"btnFirst",  "btnPrior", "btnNext", "btnLast",   "btnInsert",
                            "btnDelete", "btnEdit",  "btnPost", "btnCancel", "btnRefresh"};
    const QStringList hints{"Primero", "Anterior", "Siguiente", "Último",   "Insertar",
                            "Borrar",  "Editar",   "Grabar",    "Cancelar", "Refrescar"};
    for (int i = 0; i < DBNavigator::buttonCount; ++i) {
        // Looks each button up by object name, so the names must stay as listed, in the same order
        // as the hints.
        const QToolButton* b = nav->findChild<QToolButton*>(names.at(i));
        ASSERT_NE(b, nullptr) << names.at(i).toStdString();
        EXPECT_EQ(b->toolTip(), hints.at(i));
    }
    // An empty entry keeps the default hint, and the list may be shorter than the number of
    // buttons.
    nav->setHints({QString(), QStringLiteral("Atrás")});
    EXPECT_EQ(nav->button(DBNavigator::First)->toolTip(), QStringLiteral("Primero"));
    EXPECT_EQ(nav->button(DBNavigator::Prior)->toolTip(), QStringLiteral("Atrás"));

    // Takes one flag out of the full set: Refresh goes while its neighbour Cancel stays.
    nav->setVisibleButtons(DBNavigator::allButtons() & ~DBNavigator::Buttons(DBNavigator::Refresh));
    EXPECT_FALSE(nav->button(DBNavigator::Refresh)->isVisible());
    EXPECT_TRUE(nav->button(DBNavigator::Cancel)->isVisible());
    nav->setFlat(true);
    EXPECT_TRUE(nav->button(DBNavigator::Next)->autoRaise());
}

// The cases share one set and each starts where the one before stopped, so their order matters.
// "editing" works on the last row, which is why Next and Last are off there. During an edit or
// insert, Post and Cancel are on while Edit and Refresh are off.
TEST_F(DBNavigatorTest, ButtonsAreEnabledByTheSetsStateAndPosition) {
    struct Case {
        const char* when;
        std::function<void()> act;
        const char* expected;
    };
    const Case cases[] = {
        {"first row", [] {}, "..NLIDE..R"},
        {"middle row", [&] { ds->moveTo(2); }, "FPNLIDE..R"},
        {"last row", [&] { ds->last(); }, "FP..IDE..R"},
        {"editing", [&] { ds->edit(); }, "FP..ID.SC."},
        {"inserting",
         [&] {
             // Ends the edit left by the case before, so that the insert starts from Browse.
             ds->cancel();
             ds->insert();
         },
         "FP..ID.SC."},
        {"empty",
         [&] {
             // Drops the row being inserted, then deletes through the set itself, because the
             // Delete button would ask for confirmation each time.
             ds->cancel();
             while (!ds->isEmpty())
                 ds->remove();
         },
         "....I.E..R"},
        {"closed", [&] { ds->close(); }, ".........."},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(enabled(), QLatin1String(c.expected)) << c.when;
    }
}

// Presses all ten buttons. The moves go to record 4, back to 3, then to 1 and on to 2, where the
// edit takes place.
TEST_F(DBNavigatorTest, ButtonsActOnTheSet) {
    press(DBNavigator::Last);
    EXPECT_EQ(ds->recNo(), 4);
    press(DBNavigator::Prior);
    EXPECT_EQ(ds->recNo(), 3);
    press(DBNavigator::First);
    press(DBNavigator::Next);
    EXPECT_EQ(ds->recNo(), 2);

    press(DBNavigator::Edit);
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    name->setAsString(QStringLiteral("Bea"));
    press(DBNavigator::Post);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(name->asString(), QStringLiteral("Bea"));

    press(DBNavigator::Insert);
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    press(DBNavigator::Cancel);
    EXPECT_EQ(ds->recordCount(), 4);

    MessageRecorder messages;
    // The answer must be set before Delete is pressed. With Cancel the question is asked but all
    // four records stay.
    messages.setAnswer(MessageResult::Cancel);
    press(DBNavigator::Delete);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("¿Borrar el registro?")});
    EXPECT_EQ(ds->recordCount(), 4);
    messages.setAnswer(MessageResult::Ok);
    press(DBNavigator::Delete);
    EXPECT_EQ(ds->recordCount(), 3);

    // Refreshing would drop the delete that is not saved yet: refused.
    press(DBNavigator::Refresh);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(ds->recordCount(), 3);
}

// Covers both kinds of pending text: in a box bound to the field and in an open cell editor of the
// grid.
TEST_F(DBNavigatorTest, AnEditPendingInAnotherControlIsWrittenBeforeThePost) {
    auto* edit = new DBEdit(window.get());
    edit->setGeometry(0, 40, 100, 24);
    edit->setDataSource(source.get());
    edit->setDataField(QStringLiteral("DES_CADE"));
    auto* grid = new DBGrid(window.get());
    grid->setGeometry(0, 80, 400, 200);
    grid->setColumns({{QStringLiteral("DES_CADE"), {}, 0, false}});
    grid->setDataSource(source.get());
    // The window is already shown, and Qt keeps a child added afterwards hidden until it is shown
    // itself.
    edit->show();
    grid->show();

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("x"));
    // The "x" is still only in the box here; a post that went straight to the set would store
    // "Ana" without it.
    press(DBNavigator::Post);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(name->asString(), QStringLiteral("Anax"));

    grid->setFocus();
    // The key opens the cell editor and replaces the old text, so the field ends as "Z" and not
    // "AnaxZ". Post must also close that editor.
    QTest::keyClick(grid, 'Z');
    ASSERT_NE(grid->cellEditor(), nullptr);
    press(DBNavigator::Post);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(name->asString(), QStringLiteral("Z"));
    EXPECT_EQ(grid->cellEditor(), nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
