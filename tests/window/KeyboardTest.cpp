// A clerk's day by keyboard: leaving grids, the menu's record commands and their keys, the key that
// opens the value list, and where the focus starts and comes back.
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/DBLookupComboBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "suite/controls/TFrmNotas.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/form/RecordCommands.h"
#include "suite/providers/SClientDataSet.h"
#include "window/TFrmNmTivar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>

namespace {

using platform::DataSetState;
using Command = RecordCommands::Command;

// The helpers send keys to whatever has the focus instead of to a named control, so a focus in the
// wrong place makes the test fail as it would stop a clerk.
class Keyboard : public WindowFixture {
protected:
    // The window has to be shown and active, and its events processed, before the application
    // reports a focus widget; press() relies on that.
    TFrmNmTivar& shown() {
        TFrmNmTivar& w = load();
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        return w;
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    // Names the focused control as "object/class" for failure messages, or "none" when nothing has
    // the focus.
    static std::string focusName() {
        QWidget* f = focus();
        return f ? QString(f->objectName() + u'/' + QString::fromLatin1(f->metaObject()->className()))
                       .toStdString()
                 : std::string("none");
    }

    // Needs a focused control, since the key is sent to it without a check for null.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focus(), Qt::Key(key), modifiers);
    }

    /// Walks the whole tab chain once as a clerk would (Ctrl+Tab out of a grid, Tab elsewhere) and
    /// returns every control that had the focus.
    static QSet<QWidget*> walk() {
        QSet<QWidget*> seen;
        // The 80 presses are a bound, not a count of controls. The walk may go round more than
        // once, which the set absorbs, and it stops early if the focus is lost.
        for (int i = 0; i < 80 && focus(); ++i) {
            seen.insert(focus());
            // In a grid plain Tab goes from cell to cell, so Ctrl+Tab is needed to move on to the
            // next control.
            press(Qt::Key_Tab,
                  qobject_cast<platform::DBGrid*>(focus()) ? Qt::ControlModifier : Qt::NoModifier);
        }
        return seen;
    }

    static QAction* menuAction(const TFrmNmTivar& w, Command command) {
        // Actions are found by object name, "Accion" followed by the command's number, so captions
        // can change freely. A command in neither menu gives a null pointer, which callers must
        // check before using it.
        for (QMenu* menu : {w.Registro1, w.Ayuda1})
            for (QAction* a : menu->actions())
                if (a->objectName() == QStringLiteral("Accion%1").arg(int(command)))
                    return a;
        return nullptr;
    }
};

TEST_F(Keyboard, TabWalksCellsAndCtrlTabLeavesTheGrid) {
    TFrmNmTivar& w = shown();
    ASSERT_EQ(focus(), w.DBGFrm);
    // Starts at the first cell, so one Tab has a next column to go to and must end in column 1
    // with the focus still in the grid.
    w.DBGFrm->setCurrentIndex(w.DBGFrm->model()->index(0, 0));
    press(Qt::Key_Tab);
    EXPECT_EQ(focus(), w.DBGFrm);
    EXPECT_EQ(w.DBGFrm->currentIndex().column(), 1);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(focus(), w.DBGFrm);
    EXPECT_TRUE(w.isAncestorOf(focus()));
    // Qt reports Shift+Tab as the key Backtab, so going backwards uses that key and keeps the
    // Shift modifier.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(focus(), w.DBGFrm) << focusName();
}

TEST_F(Keyboard, EveryControlOfBothViewsIsReached) {
    TFrmNmTivar& w = shown();
    // Collects all the stops first and compares afterwards, so the test does not fix the order of
    // the controls, only that each can be reached.
    const QSet<QWidget*> list = walk();
    for (QWidget* control :
         QList<QWidget*>{w.DBQbe1, w.NotasWendax, w.cmbEmpresa, w.spbGrabar, w.spbPreview, w.spbReporte,
                         w.spbVista, w.WNvgdrFrm->button(platform::DBNavigator::Next)})
        EXPECT_TRUE(list.contains(control)) << control->objectName().toStdString();
    // The scroll box only holds the other controls; stopping on it would cost the clerk a key
    // press with nothing to see.
    EXPECT_FALSE(list.contains(w.ScBFrm));

    goToChain(1);
    showRecordView(w);
    // Switching to the record view puts the focus on the description, the first edit that takes
    // input, and the second walk starts from there.
    EXPECT_EQ(focus(), w.DBEdit2) << focusName();
    const QSet<QWidget*> record = walk();
    for (QWidget* control :
         QList<QWidget*>{w.DBEdit2, w.dblkcbbdtfEjeCuta, w.DBGDetalle, w.WNotas, w.DBQbe1, w.cmbEmpresa,
                         w.WNavegador1->button(platform::DBNavigator::Insert)})
        EXPECT_TRUE(record.contains(control)) << control->objectName().toStdString();
    // No stop that shows nothing: every control that took the focus is on screen.
    for (QWidget* control : record)
        EXPECT_TRUE(control->isVisible() && control != w.ScBFrm && control != w.Pnl1)
            << control->objectName().toStdString();
}

TEST_F(Keyboard, CtrlTabWritesTheCellBeingTyped) {
    TFrmNmTivar& w = shown();
    goToChain(1);
    showRecordView(w);
    w.DBGDetalle->setFocus();
    w.DBGDetalle->setCurrentIndex(w.DBGDetalle->model()->index(0, 0));
    press(Qt::Key_F2);
    ASSERT_NE(w.DBGDetalle->cellEditor(), nullptr) << focusName();
    QLineEdit* editor = w.DBGDetalle->cellEditor();
    // Selected first, so that 77 replaces the old consecutive instead of joining its digits.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("77"));
    // The key goes to the cell editor, which has to pass the leaving on to the grid and not treat
    // it as a move between cells.
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    // Read from the data set, which shows that the typed text was written and not merely left in
    // the editor.
    EXPECT_EQ(lines().fieldByName(QStringLiteral("COD_CONS"))->asInteger(), 77);
    // The focus must be outside the grid altogether; the editor counts as inside, hence the
    // ancestor check.
    EXPECT_FALSE(w.DBGDetalle->isAncestorOf(focus()) || focus() == w.DBGDetalle) << focusName();
}

TEST_F(Keyboard, TabLeavesTheNoteText) {
    TFrmNmTivar& w = shown();
    goToChain(1);
    int opened = whileModal([&] { w.WNotas->mostrar(); },
                            [&](QDialog& dialog) {
                                auto& notes = static_cast<TFrmNotas&>(dialog);
                                notes.MemNota->setFocus();
                                QTest::keyClicks(notes.MemNota, QStringLiteral("ab"));
                                QTest::keyClick(notes.MemNota, Qt::Key_Tab);
                                // A plain text edit normally takes Tab as a character. The text
                                // must still be "ab" without a tab at the end, and the focus must
                                // have moved on.
                                EXPECT_EQ(notes.MemNota->toPlainText(), QStringLiteral("ab"));
                                EXPECT_NE(QApplication::focusWidget(), notes.MemNota);
                            });
    EXPECT_EQ(opened, 1);
}

TEST_F(Keyboard, TheValueListKeyIsShownWhereTheClerkLooks) {
    TFrmNmTivar& w = shown();
    goToChain(1);
    showRecordView(w);
    w.DBGDetalle->setFocus();
    w.DBGDetalle->setCurrentIndex(w.DBGDetalle->model()->index(0, 0));
    // Emptied first, so the hint found below comes from entering the column and not from an
    // earlier message.
    w.LblMensaje->clear();
    press(Qt::Key_Right); // into the identification column
    EXPECT_TRUE(w.LblMensaje->text().contains(QStringLiteral("Ctrl+Intro")))
        << w.LblMensaje->text().toStdString();
    EXPECT_TRUE(w.LblMensaje->text().contains(QStringLiteral("Identificación")))
        << w.LblMensaje->text().toStdString();
    EXPECT_TRUE(w.DBGDetalle->editButton()->toolTip().contains(QStringLiteral("Ctrl+Intro")));

    // On a line that is not being typed the key opens nothing, and says how to get there.
    EXPECT_EQ(whileModal([] { press(Qt::Key_Return, Qt::ControlModifier); }), 0);
    EXPECT_TRUE(w.LblMensaje->text().contains(QStringLiteral("pulse Insert")))
        << w.LblMensaje->text().toStdString();

    press(Qt::Key_F1);
    // Checked before last() is used, which needs a list that is not empty.
    ASSERT_FALSE(messages.messages().isEmpty());
    EXPECT_TRUE(messages.messages().last().text.contains(QStringLiteral("Ctrl+Intro")));
    EXPECT_TRUE(messages.messages().last().text.contains(QStringLiteral("Ctrl+Tab")));
}

TEST_F(Keyboard, TheMenuRunsWhatTheKeysRun) {
    TFrmNmTivar& w = shown();
    for (const RecordCommands::Entry& e : RecordCommands::recordEntries()) {
        QAction* a = menuAction(w, e.command);
        ASSERT_NE(a, nullptr) << e.caption.toStdString();
        EXPECT_TRUE(a->text().contains(u'&')) << a->text().toStdString();
        // In a menu text, what follows the tab character is shown as the shortcut, so each entry
        // has to end with a tab and its key.
        EXPECT_TRUE(a->text().endsWith(u'\t' + e.key)) << a->text().toStdString();
    }
    ASSERT_NE(menuAction(w, Command::Keys), nullptr);

    // Delete by the menu asks as the key does; Cancel keeps the chain.
    goToChain(2);
    const int chains = headers().recordCount();
    messages.setAnswer(platform::MessageResult::Cancel);
    // Once by the menu and once by the key, with the same answer waiting. Two messages with equal
    // text show that both lead to the same question.
    menuAction(w, Command::Delete)->trigger();
    press(Qt::Key_Delete);
    ASSERT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(messages.messages()[0].text, messages.messages()[1].text);
    EXPECT_EQ(headers().recordCount(), chains);

    // Insert by the menu starts a chain in the record view; Esc by the menu drops it.
    menuAction(w, Command::Insert)->trigger();
    EXPECT_EQ(headers().state(), DataSetState::Insert);
    EXPECT_TRUE(w.isRecordView());
    menuAction(w, Command::Cancel)->trigger();
    EXPECT_EQ(headers().state(), DataSetState::Browse);
}

TEST_F(Keyboard, RefreshAsksFirstAndFindGoesToTheList) {
    TFrmNmTivar& w = shown();
    goToChain(2);
    showRecordView(w);
    press(Qt::Key_F2);
    ASSERT_EQ(headers().state(), DataSetState::Edit);
    // An unsaved change, which is what makes F5 ask before reading again.
    headers().fieldByName(QStringLiteral("DES_CADE"))->setAsString(QStringLiteral("Sin grabar"));
    messages.setAnswer(platform::MessageResult::Cancel);
    press(Qt::Key_F5);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("cambios sin grabar")));
    EXPECT_EQ(headers().fieldByName(QStringLiteral("DES_CADE"))->asString(), QStringLiteral("Sin grabar"));
    // Throws the change away, so the next F5 has nothing to ask about and really reads the list.
    headers().cancel();

    // Read again without changes: a chain another workstation added shows up, the position stays.
    db.exec(
        QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                       "EJE_CUTA, ACT_USUA, ACT_ESTA) VALUES (1, 90, -1, -1, '-1', 'Otra', 'N', 'X', 'A')"));
    // Taken after the row was added to the database but before F5, so it is still the old count.
    // The added chain is number 90 and sorts behind the others, which is why the current row can
    // stay the same.
    const int before = headers().recordCount();
    const int row = headers().currentRow();
    press(Qt::Key_F5);
    EXPECT_EQ(headers().recordCount(), before + 1);
    EXPECT_EQ(headers().currentRow(), row);

    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(w.isRecordView());
    EXPECT_EQ(focus(), w.DBGFrm);
}

// Typing in the list finds a chain of a packet not read yet, as it finds one already shown.
TEST_F(Keyboard, TypingInTheListFindsChainsStillToCome) {
    TFrmNmTivar& w = shown();
    auto& list = static_cast<SClientDataSet&>(headers());
    // With one chain per packet, chain 3 is not in the list yet when its number is typed, so the
    // search has to go on into packets still to come.
    list.setPacketRecords(1);
    w.DBQbe1->Kquery({});
    ASSERT_FALSE(list.allRowsFetched());
    w.DBGFrm->setFocus();
    w.DBGFrm->setCurrentIndex(w.DBGFrm->model()->index(0, 0));
    QTest::keyClicks(w.DBGFrm, QStringLiteral("3"));
    EXPECT_EQ(headers().fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 3);
    // recNo counts from 1 and grid rows from 0: record 3 is row 2.
    EXPECT_EQ(w.DBGFrm->currentIndex().row(), headers().recNo() - 1);
}

TEST_F(Keyboard, FocusStartsOnTheListAndComesBackAfterTheFilter) {
    TFrmNmTivar& w = shown();
    EXPECT_EQ(focus(), w.DBGFrm);
    EXPECT_EQ(w.ScBFrm->focusPolicy(), Qt::NoFocus);
    const int opened =
        whileModal([&] { press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier); },
                   [](QDialog& criteria) {
                       // The value edits are named "EdtValor" followed by their field, so this one
                       // belongs to the description.
                       auto* value = criteria.findChild<QLineEdit*>(QStringLiteral("EdtValorDES_CADE"));
                       ASSERT_NE(value, nullptr);
                       value->setText(QStringLiteral("zzz-nada"));
                       // In Spanish, the audit columns by what they mean.
                       EXPECT_EQ(criteria.windowTitle(), QStringLiteral("Filtrar por ejemplo"));
                       QStringList captions;
                       for (const QLabel* l : criteria.findChildren<QLabel*>())
                           captions << l->text();
                       EXPECT_TRUE(captions.contains(QStringLiteral("Usuario que modificó")));
                       EXPECT_FALSE(captions.contains(QStringLiteral("ACT_HORA")));
                       criteria.findChild<QPushButton*>(QStringLiteral("BtnAceptar"))->click();
                   });
    ASSERT_EQ(opened, 1);
    // Activated again after the dialog has closed, so that the application reports the window's
    // focus widget.
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(focus(), w.DBGFrm);
    EXPECT_EQ(headers().recordCount(), 0);
    EXPECT_TRUE(w.LblFiltro->text().contains(QStringLiteral("«zzz-nada»")))
        << w.LblFiltro->text().toStdString();
    // An empty list has its own text, in place of a "Registro n de m" that would have no record to
    // count.
    EXPECT_EQ(w.LblRegistro->text(), QStringLiteral("Ninguna cadena pasa el filtro"));
    // The filter goes on in the next company, and says so.
    w.cmbEmpresa->setFocus();
    // Down in the company box moves from company 1 to 2. The chains are read again, and the
    // criteria have to survive that.
    press(Qt::Key_Down);
    ASSERT_EQ(w.cmbEmpresa->currentCode(), QStringLiteral("2"));
    EXPECT_TRUE(w.LblFiltro->text().contains(QStringLiteral("«zzz-nada»")))
        << w.LblFiltro->text().toStdString();
    EXPECT_EQ(headers().recordCount(), 0);
}

TEST_F(Keyboard, SaveSaysWhatWasStored) {
    TFrmNmTivar& w = shown();
    goToChain(2);
    // Nothing has been edited yet, so saving has to say there was nothing to store instead of
    // reporting success.
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.LblMensaje->text(), QStringLiteral("No había cambios que grabar"));
    press(Qt::Key_F2);
    headers().fieldByName(QStringLiteral("DES_CADE"))->setAsString(QStringLiteral("Otra descripción"));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.LblMensaje->text(), QStringLiteral("Cadena 2 grabada"));
    // The mode label must return from editing to "Consulta", showing that the save also closed the
    // edit.
    EXPECT_EQ(w.LblModo->text(), QStringLiteral("Consulta"));
}

} // namespace
