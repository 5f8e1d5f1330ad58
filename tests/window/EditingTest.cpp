/*
 * Edits chains and their lines as a clerk does, with keys and clicks, and checks three places
 * afterwards: the data sets, what the window shows and the rows in the database. Each test loads
 * the window first; those that depend on focus also show and activate it. For the packet tests the
 * header list is given a small packet size and read again with Kquery, after which the remaining
 * rows arrive while events are processed. The helpers type into an edit, add a line through the
 * value list and return a chain's stored rows as text, so one comparison covers a whole row.
 */
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/controls/DBEdit.h"
#include "platform/controls/DBLookupComboBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/TCaptura.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

namespace {

using platform::DataSetState;
using platform::DBNavigator;

// Where a helper uses a fatal assertion, it ends only that helper; the calling test goes on, so
// the tests check the resulting state again themselves.
class Editing : public WindowFixture {
protected:
    QString field(platform::DataSet& ds, const char* name) const {
        return ds.fieldByName(QLatin1String(name))->asString();
    }

    /// Inserts a line with the navigator, picks "employee|contract" from the value list and posts it.
    void addLine(TFrmNmTivar& w, const QString& contract) {
        // Splits "employee|contract" into parts[0] and parts[1]. Text without the separator would
        // leave parts[1] out of range.
        const QStringList parts = contract.split(u'|');
        QTest::mouseClick(w.WNavegador1->button(DBNavigator::Insert), Qt::LeftButton);
        ASSERT_EQ(lines().state(), DataSetState::Insert);
        // The callback runs while the value list is open, and accepting there closes it, which
        // lets clickEllipsis return. The count shows that exactly one dialog opened.
        const int opened = whileModal(
            [&] { clickEllipsis(w); },
            [&](QDialog&) {
                // The employee code is searched for as a number, so the text part is converted
                // first. If it is not found, the assertion keeps a wrong row from being accepted.
                ASSERT_TRUE(Captura->CdsTmp->locate(QStringLiteral("COD_EMPL"), parts[0].toDouble()));
                QTest::mouseClick(Captura->BitBtnAceptar, Qt::LeftButton);
            });
        ASSERT_EQ(opened, 1);
        // The window is the active one again once the list has closed.
        QApplication::setActiveWindow(&w);
        // Accepting the list must have filled employee, contract and the surname lookup before the
        // line is posted.
        EXPECT_EQ(field(lines(), "COD_EMPL"), parts[0]);
        EXPECT_EQ(field(lines(), "NRO_CONT"), parts[1]);
        EXPECT_FALSE(field(lines(), "DtfApeEmpl").isEmpty());
        QTest::mouseClick(w.WNavegador1->button(DBNavigator::Post), Qt::LeftButton);
        EXPECT_EQ(lines().state(), DataSetState::Browse);
    }

    /// The rows of chain `chain` of company 1 as "consecutive|employee|contract|description|executed|
    /// user|state", in consecutive order.
    QStringList rows(int chain) const {
        QSqlQuery q(db.sql());
        q.exec(QStringLiteral("SELECT COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, EJE_CUTA, ACT_USUA, ACT_ESTA "
                              "FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1 ORDER BY COD_CONS")
                   .arg(chain));
        // The employee code is written out with no decimals, because the default conversion of a
        // double turns 12345678 into "1.23457e+07". The executed flag and the state are trimmed so
        // that padding in the columns does not affect comparisons.
        QStringList result;
        while (q.next())
            result << QStringList{q.value(0).toString(),
                                  QString::number(q.value(1).toDouble(), 'f', 0),
                                  q.value(2).toString(),
                                  q.value(3).toString(),
                                  q.value(4).toString().trimmed(),
                                  q.value(5).toString(),
                                  q.value(6).toString().trimmed()}
                          .join(u'|');
        return result;
    }

    // Clicks into the edit as a clerk would and selects everything first, so the typed text
    // replaces the old content instead of being added to it. A control that refuses the focus
    // fails here, before any key is sent.
    static void typeInto(QWidget* edit, const QString& text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
};

// A long list shows its first packet at once; the status and the navigator follow the chains that
// arrive after it, so the clerk is told the whole count and may move on past the first packet.
TEST_F(Editing, StatusAndNavigatorFollowTheChainsThatArriveAfterTheFirstPacket) {
    TFrmNmTivar& w = load();
    // Packet size and fetch state are members of SClientDataSet, so the cast relies on the header
    // list being one.
    auto& list = static_cast<SClientDataSet&>(headers());
    const int chains = list.recordCount();
    // With packets of 2, at least 3 chains are needed for something to be left after the first
    // packet.
    ASSERT_GE(chains, 3);
    list.setPacketRecords(2);
    w.DBQbe1->Kquery({});
    ASSERT_FALSE(list.allRowsFetched());
    // moveTo counts from 0 while the label counts from 1, so row 1 reads as record 2. It is the
    // last row read so far, which is where Next could wrongly be disabled.
    list.moveTo(1);
    EXPECT_EQ(w.LblRegistro->text(), QStringLiteral("Registro 2 de 2"));
    EXPECT_TRUE(w.WNvgdrFrm->button(DBNavigator::Next)->isEnabled()) << "more chains are on their way";
    // Each turn gives waiting packets a chance to arrive. The limit of 100 turns makes a stalled
    // fetch fail at the assertion below instead of hanging the run.
    for (int turn = 0; turn < 100 && !list.allRowsFetched(); ++turn)
        QApplication::processEvents();
    ASSERT_TRUE(list.allRowsFetched());
    // The cursor has not moved, only the total has grown: from "2 de 2" to "2 de 4" with four
    // chains.
    EXPECT_EQ(w.LblRegistro->text(), QStringLiteral("Registro 2 de %1").arg(chains));
    EXPECT_TRUE(w.WNvgdrFrm->button(DBNavigator::Next)->isEnabled());
    EXPECT_TRUE(w.WNvgdrFrm->button(DBNavigator::Last)->isEnabled());
}

TEST_F(Editing, ANewChainSavedWhilePacketsArriveIsStoredAndListedOnce) {
    TFrmNmTivar& w = load();
    auto& list = static_cast<SClientDataSet&>(headers());
    const int chains = list.recordCount();
    // One chain per packet leaves the greatest number of packets still to come while the new chain
    // is typed.
    list.setPacketRecords(1);
    w.DBQbe1->Kquery({});
    ASSERT_FALSE(list.allRowsFetched());
    list.insert();
    DtmNmTivar->QryNmTivarDES_CADE->setAsString(QStringLiteral("Nueva con paquetes"));
    // The number is already assigned on insert. It is kept here to find the chain again after
    // saving, in the database and in the list.
    const int number = DtmNmTivar->QryNmTivarCOD_CADE->asInteger();
    // Gives packets a chance to come in during typing. Some must still be missing afterwards, or
    // the save would not happen in the middle of the fetch.
    QApplication::processEvents();
    ASSERT_FALSE(list.allRowsFetched());
    ASSERT_TRUE(w.save());
    for (int turn = 0; turn < 100 && !list.allRowsFetched(); ++turn)
        QApplication::processEvents();
    // The new chain could be listed twice, once from the insert and once from a later packet.
    // Starting from 4 chains the total has to be 5, not 6.
    EXPECT_EQ(list.recordCount(), chains + 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1")
                            .arg(number))
                  .toInt(),
              1);
    EXPECT_EQ(w.LblRegistro->text(), QStringLiteral("Registro %1 de %2").arg(list.recNo()).arg(chains + 1));
    EXPECT_EQ(DtmNmTivar->QryNmTivarCOD_CADE->asInteger(), number) << "the list stays on the new chain";
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

// A chain typed in the middle of the list is counted while it is typed and, once saved, sits where
// its number puts it, with the cursor still on it.
TEST_F(Editing, ASavedChainGoesToItsPlaceInTheListWithTheCursorOnIt) {
    TFrmNmTivar& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    // Grows with each pass, since the chain saved in the first pass is still listed in the second.
    int chains = headers().recordCount();
    for (int from : {1, 3}) {
        SCOPED_TRACE(from);
        w.showListView();
        goToChain(from);
        QTest::keyClick(w.DBGFrm, Qt::Key_Insert);
        ASSERT_EQ(headers().state(), DataSetState::Insert);
        const int number = DtmNmTivar->QryNmTivarCOD_CADE->asInteger();
        // While it is typed, the new row takes the place of the chain it was inserted at and is
        // already counted. With four chains at first, the label reads "Registro 1 de 5", then
        // "Registro 3 de 6".
        EXPECT_EQ(w.LblRegistro->text(), QStringLiteral("Registro %1 de %2").arg(from).arg(chains + 1));
        typeInto(w.DBEdit2, QStringLiteral("Cadena nueva"));
        QTest::keyClick(w.DBEdit2, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(headers().state(), DataSetState::Browse);
        ++chains;
        QStringList listed;
        for (int row = 0; row < w.DBGFrm->model()->rowCount(); ++row)
            listed << w.DBGFrm->model()->index(row, 0).data().toString();
        // The expected list is simply 1 up to the new total. This works because the chains are
        // numbered without gaps and each new one takes the next number.
        QStringList ordered;
        for (int chain = 1; chain <= chains; ++chain)
            ordered << QString::number(chain);
        EXPECT_EQ(listed, ordered);
        EXPECT_EQ(DtmNmTivar->QryNmTivarCOD_CADE->asInteger(), number);
        // One argument fills both places: the new chain has the highest number, so its position
        // equals the total, as in "Registro 5 de 5".
        EXPECT_EQ(w.LblRegistro->text(), QStringLiteral("Registro %1 de %1").arg(chains));
        EXPECT_EQ(w.DBGFrm->currentIndex().row(), chains - 1);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(Editing, UnloadingWhilePacketsAreStillToComeLeavesNothingBehind) {
    load();
    auto& list = static_cast<SClientDataSet&>(headers());
    list.setPacketRecords(1);
    // Reached through the global pointer, which stands for the same window that load() returns.
    FrmNmTivar->DBQbe1->Kquery({});
    ASSERT_FALSE(list.allRowsFetched());
    ModuleLoader::unload();
    // A fetch step still queued would run in these turns, after its data set is gone; whatever it
    // reported would appear in errors().
    for (int turn = 0; turn < 10; ++turn)
        QApplication::processEvents();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

// The list shows whether a chain was executed as "SI" or "NO": those are the words a clerk filters by,
// in either case, and the stored letters still work.
TEST_F(Editing, TheFilterTakesTheExecutedFlagAsTheListShowsIt) {
    TFrmNmTivar& w = load();
    const auto chains = [&] {
        QStringList numbers;
        // Reads the rows by index, so the cursor does not move and trigger the reading of lines.
        for (int row = 0; row < headers().recordCount(); ++row)
            numbers << headers().valueAt(row, headers().fieldByName(QStringLiteral("COD_CADE"))).toString();
        return numbers;
    };
    const struct {
        QbeOperator op;
        const char* typed;
        QStringList chains;
    } cases[] = {{QbeOperator::Igual, "SI", {"2"}},
                 {QbeOperator::Igual, "si", {"2"}},
                 {QbeOperator::Igual, "S", {"2"}},
                 {QbeOperator::Distinto, "SI", {"1", "3", "4"}},
                 {QbeOperator::Igual, "no", {"1", "3", "4"}}};
    // Chain 2 is the one marked as executed, so "equal" cases for yes list it alone and the other
    // cases list 1, 3 and 4. Each pass replaces the criteria and reads the list again.
    for (const auto& c : cases) {
        w.DBQbe1->setCriteria({{QStringLiteral("EJE_CUTA"), platform::FieldType::FixedChar, c.op,
                                QString::fromLatin1(c.typed)}});
        w.DBQbe1->Kquery({});
        EXPECT_EQ(chains(), c.chains) << c.typed;
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

// A note from either notes button goes with its chain: the next chain given the number starts with none.
TEST_F(Editing, NotesOfEitherButtonGoWithTheirDeletedChain) {
    TFrmNmTivar& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    // Chain 4 has the highest number, so deleting it frees that number for the next insert, which
    // the rest of the test depends on.
    goToChain(4);
    w.NotasWendax->addNote(QStringLiteral("Desde la lista"), false);
    w.WNotas->addNote(QStringLiteral("Desde el registro"), false);
    // The stored key begins with company and chain, "1|4" here. The wildcard accepts whatever
    // follows, so one count covers the notes from both buttons.
    const QString notes = QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE NOM_FORM = 'FrmNmTivar' AND "
                                         "VAL_LLAV LIKE '1|4%'");
    ASSERT_EQ(db.scalar(notes).toInt(), 2);
    // Set before the key press, because the deletion asks for confirmation and waits for this
    // answer.
    messages.setAnswer(platform::MessageResult::Ok);
    w.DBGFrm->setFocus();
    QTest::keyClick(w.DBGFrm, Qt::Key_Delete);
    ASSERT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = 4"))
                  .toInt(),
              0);
    EXPECT_EQ(db.scalar(notes).toInt(), 0);
    headers().insert();
    // The number must really be reused. With a different one, the empty note lists at the end
    // would prove nothing.
    ASSERT_EQ(field(headers(), "COD_CADE"), u"4");
    headers().fieldByName(QStringLiteral("DES_CADE"))->setAsString(QStringLiteral("Otra con el número 4"));
    ASSERT_TRUE(w.save());
    EXPECT_TRUE(w.WNotas->notas().isEmpty());
    EXPECT_TRUE(w.NotasWendax->notas().isEmpty());
}

TEST_F(Editing, AChainWithItsLinesIsAddedEditedAndSavedThroughTheWindow) {
    TFrmNmTivar& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    w.showListView();
    const QStringList contracts = activeContracts(1);
    // Entries 0 and 2 are used below, so at least three contracts are needed.
    ASSERT_GE(contracts.size(), 3);

    QTest::keyClick(w.DBGFrm, Qt::Key_Insert);
    ASSERT_EQ(headers().state(), DataSetState::Insert);
    EXPECT_TRUE(w.isRecordView());
    // Four chains exist, so the rules give the new one number 5.
    EXPECT_EQ(w.DBEdit1->text(), u"5");
    // The number comes from the rules; its edit takes no input.
    QTest::mouseClick(w.DBEdit1, Qt::LeftButton);
    QTest::keyClicks(w.DBEdit1, QStringLiteral("77"));
    EXPECT_EQ(w.DBEdit1->text(), u"5");
    EXPECT_EQ(field(headers(), "COD_CADE"), u"5");

    typeInto(w.DBEdit2, QStringLiteral("Traslado a la sede sur"));
    QTest::keyClick(w.DBEdit2, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.dblkcbbdtfEjeCuta);
    EXPECT_EQ(field(headers(), "DES_CADE"), u"Traslado a la sede sur");
    // Up in the lookup has to reach the header's stored letter, not just change the displayed
    // word.
    QTest::keyClick(w.dblkcbbdtfEjeCuta, Qt::Key_Up);
    EXPECT_EQ(field(headers(), "EJE_CUTA"), u"S");
    QTest::keyClick(w.dblkcbbdtfEjeCuta, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.DBGDetalle);
    addLine(w, contracts[0]);
    QTest::mouseClick(w.spbGrabar, Qt::LeftButton);

    // Expected end of the line's row. The consecutive in front is left out because it is assigned
    // on saving, which is why the rows are compared with endsWith.
    const QString first = contracts[0] + QStringLiteral("|Traslado a la sede sur|S|CLERK1|A");
    QStringList saved = rows(5);
    // One header row plus one line. The header is stored in the same table with -1 as consecutive,
    // employee and contract, so it sorts first.
    ASSERT_EQ(saved.size(), 2) << saved.join(u'\n').toStdString();
    EXPECT_EQ(saved[0], QStringLiteral("-1|-1|-1|Traslado a la sede sur|S|CLERK1|A"));
    EXPECT_TRUE(saved[1].endsWith(first)) << saved[1].toStdString();

    // Edit the header from the list, add a second line and save with the keyboard.
    w.showListView();
    QTest::keyClick(w.DBGFrm, Qt::Key_F2);
    ASSERT_EQ(headers().state(), DataSetState::Edit);
    typeInto(w.DBEdit2, QStringLiteral("Traslado a la sede sur, revisado"));
    addLine(w, contracts[2]);
    // Sent to the description edit directly, so it does not matter which control has the focus
    // after the line was added.
    QTest::keyClick(w.DBEdit2, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(headers().state(), DataSetState::Browse);

    saved = rows(5);
    ASSERT_EQ(saved.size(), 3) << saved.join(u'\n').toStdString();
    // The state letter goes from A to M on the edited header, while the line added now gets A and
    // the earlier line keeps its own A.
    EXPECT_EQ(saved[0], QStringLiteral("-1|-1|-1|Traslado a la sede sur, revisado|S|CLERK1|M"));
    // A line keeps the header's description of when it was started.
    EXPECT_TRUE(saved[1].endsWith(first)) << saved[1].toStdString();
    EXPECT_TRUE(
        saved[2].endsWith(contracts[2] + QStringLiteral("|Traslado a la sede sur, revisado|S|CLERK1|A")))
        << saved[2].toStdString();
    // The first section is the consecutive: two lines of one chain must not share it.
    EXPECT_NE(saved[1].section(u'|', 0, 0), saved[2].section(u'|', 0, 0));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

} // namespace
