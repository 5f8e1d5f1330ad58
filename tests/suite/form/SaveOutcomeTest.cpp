// What a clerk's save leaves when the link to PostgreSQL fails in the middle of it: a commit whose answer
// is lost, a connection lost while a collided chain is renumbered.
#include "ChainForm.h"
#include "TcpRelay.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/MessageBox.h"
#include "suite/sql/DriverConnections.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

/// Company 1 with chain 1 (one line) and chain 2, reached through a relay; PostgreSQL only, which has
/// a link whose answers can be lost.
class SaveOutcome : public ::testing::Test {
protected:
    void SetUp() override {
        if (!db.isPostgres())
            GTEST_SKIP() << "SQLite has no link to lose";
        db.exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Uno')"));
        db.exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', 1)")
                    .arg(db.session().user));
        fillChains();
        const testsupport::TestSession& s = db.session();
        relay = std::make_unique<fixtures::TcpRelay>("127.0.0.1", s.server.section(u':', 1).toUShort());
        gStProtocolo = s.protocol;
        gStParSrv = QStringLiteral("127.0.0.1:%1").arg(relay->port());
        gStAliasCnx = s.alias;
        gStParUsu = s.user;
        gStParPas = s.password;
        gStParEmp = QStringLiteral("1");
        gStCodiUsua = QStringLiteral("CLERK1");
        platform::application().tag = 0;
        form = std::make_unique<ChainForm>(db);
        form->create();
    }

    void TearDown() override { DriverConnections::setStatementHook({}); }

    void fillChains() const {
        db.exec(QStringLiteral("DELETE FROM NM_TIVAR"));
        for (const char* row : {"1, -1, -1, '-1'", "1, 0, 101, '0042'", "2, -1, -1, '-1'"})
            db.exec(QStringLiteral(
                        "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                        "EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, 'Previa', 'N', 'ADMIN', "
                        "'2024-03-15 09:30:00', 'A')")
                        .arg(QLatin1String(row)));
    }

    int count(const QString& where) const {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND ") + where)
            .toInt();
    }
    int shownChain() const { return form->QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(); }

    /// A new chain 3 with two lines, typed and not saved.
    void typeChain() const {
        form->addHeader(QStringLiteral("Nueva"));
        form->addLine(501, QStringLiteral("0042"));
        form->addLine(502, QStringLiteral("0043"));
        ASSERT_EQ(shownChain(), 3);
    }

    /// The typed chain is on the server as chain 3 with its two lines, and no other chain came with it.
    void expectStoredOnceAs3() const {
        EXPECT_EQ(count(QStringLiteral("COD_CADE = 3")), 3);
        EXPECT_EQ(count(QStringLiteral("COD_CONS = -1")), 3);
    }

    /// Another workstation saves a chain of its own as number 3.
    void takeNumber3() const {
        db.exec(QStringLiteral(
            "INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
            "EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 3, -1, -1, '-1', 'De otro puesto', "
            "'N', 'OTRO', '2024-03-15 09:30:00', 'A')"));
    }

    testsupport::TestDatabase db;
    std::unique_ptr<fixtures::TcpRelay> relay;
    std::unique_ptr<ChainForm> form;
    platform::MessageRecorder messages;
};

TEST_F(SaveOutcome, ACommitWhoseAnswerIsLostIsStoredOnceAndTheClerkIsToldSo) {
    typeChain();
    relay->dropAfterCommit(true);

    EXPECT_FALSE(form->save());

    ASSERT_EQ(relay->commitsDropped(), 1);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("no se sabe si los cambios quedaron grabados")))
        << messages.texts()[0].toStdString();
    EXPECT_FALSE(messages.texts()[0].contains(QStringLiteral("no se grabaron")));
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 3")), 3); // the server had stored it
    EXPECT_TRUE(form->hasPendingChanges());

    messages.clear();
    EXPECT_TRUE(form->save());

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("La cadena quedó grabada con el número 3")});
    expectStoredOnceAs3();
    EXPECT_FALSE(form->hasPendingChanges());
}

// Whether a save whose answer was lost landed is asked of its own token, whatever another workstation
// did to the landed rows meanwhile, and whatever the session's user code.
TEST_F(SaveOutcome, ALostCommitIsJudgedByTheSavesIdentityNotByTheRowsContent) {
    const struct {
        const char* meanwhile;
        bool emptyUserCode; // the header typed without one: stored as NULL, as the other paths send it
        QString statement;  // run by another workstation after the lost answer
        int rowsOf3;        // what chain 3 then holds
    } cases[] = {
        {"the header edited", false,
         QStringLiteral("UPDATE NM_TIVAR SET DES_CADE = 'Otra' WHERE COD_CADE = 3 AND COD_CONS = -1"), 3},
        {"a line edited", false,
         QStringLiteral("UPDATE NM_TIVAR SET NRO_CONT = '0099' WHERE COD_CADE = 3 AND COD_CONS = 1"), 3},
        {"the chain deleted", false, QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_CADE = 3"), 0},
        {"nothing, with an empty user code", true, QStringLiteral("SELECT 1"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        db.exec(QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_CADE > 2"));
        form = std::make_unique<ChainForm>(db);
        form->create();
        typeChain();
        if (c.emptyUserCode) {
            ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 3));
            form->QryNmTivar->edit();
            form->QryNmTivar->fieldByName(QStringLiteral("ACT_USUA"))->setValue(QString());
            form->QryNmTivar->post();
        }
        relay->dropAfterCommit(true);
        EXPECT_FALSE(form->save());
        relay->dropAfterCommit(false);
        db.exec(c.statement);
        messages.clear();

        EXPECT_TRUE(form->save());

        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("La cadena quedó grabada con el número 3")});
        EXPECT_EQ(count(QStringLiteral("COD_CADE = 3")), c.rowsOf3);
        EXPECT_EQ(count(QStringLiteral("COD_CADE > 3")), 0); // never stored a second time
        EXPECT_EQ(count(QStringLiteral("COD_CADE = 3 AND COD_CONS = -1 AND ACT_USUA IS NULL")),
                  c.emptyUserCode ? 1 : 0);
        EXPECT_FALSE(form->hasPendingChanges());
    }
}

TEST_F(SaveOutcome, ALostCommitThatCollidedAndWasRenumberedIsToldUnderItsNewNumber) {
    typeChain();
    takeNumber3();
    relay->dropAfterCommit(true);

    EXPECT_FALSE(form->save());
    EXPECT_EQ(shownChain(), 3); // as before the save, though the server holds it as chain 4
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 4")), 3);

    messages.clear();
    EXPECT_TRUE(form->save());

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("La cadena quedó grabada con el número 4")});
    EXPECT_EQ(shownChain(), 4);
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 4")), 3);
    EXPECT_EQ(count(QStringLiteral("DES_CADE = 'Nueva'")), 3);
}

TEST_F(SaveOutcome, RowsChangedAfterALostCommitThatLandedAreNotSentAgain) {
    typeChain();
    relay->dropAfterCommit(true);
    EXPECT_FALSE(form->save());
    form->QryNmTivar->edit();
    form->QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(QStringLiteral("Otra"));
    form->QryNmTivar->post();
    messages.clear();

    EXPECT_FALSE(form->save());
    EXPECT_FALSE(form->save()); // and again: the chain is never stored twice

    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[1].contains(QStringLiteral("La grabación anterior sí quedó en el servidor")))
        << messages.texts()[1].toStdString();
    expectStoredOnceAs3();
    EXPECT_TRUE(form->hasPendingChanges());
}

// The refusal above tells the clerk to read the data again and repeat the later changes: once read
// again, those changes save.
TEST_F(SaveOutcome, AfterALostCommitThatLandedTheRowsReadAgainTakeNewChanges) {
    typeChain();
    relay->dropAfterCommit(true);
    EXPECT_FALSE(form->save());
    relay->dropAfterCommit(false);
    messages.setAnswer(platform::MessageResult::No); // do not save before reading again
    form->refresh();
    messages.setAnswer(platform::MessageResult::Ok);
    ASSERT_FALSE(form->hasPendingChanges());
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    form->QryNmTivar->edit();
    form->QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(QStringLiteral("Cambiada"));
    form->QryNmTivar->post();
    messages.clear();

    EXPECT_TRUE(form->save()) << messages.texts().join(u'\n').toStdString();

    EXPECT_EQ(count(QStringLiteral("COD_CADE = 1 AND COD_CONS = -1 AND DES_CADE = 'Cambiada'")), 1);
    expectStoredOnceAs3();
    EXPECT_FALSE(form->hasPendingChanges());
}

TEST_F(SaveOutcome, AConnectionLostWhileACollidedChainIsRenumberedKeepsTheRowsAsTypedAndNothingLands) {
    typeChain();
    takeNumber3();
    const int rowsBefore = count(QStringLiteral("1 = 1"));
    // The link drops before each statement of the save in turn, until one save runs to its end.
    int drops = 0;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 40) << "the save never ran to its end";
        int sent = 0;
        bool dropped = false;
        DriverConnections::setStatementHook([&](const QString&) {
            if (++sent == n) {
                relay->dropAll();
                dropped = true;
                // The relay closes on a thread of its own; ending the server's side too makes the loss
                // certain before the statement is sent.
                db.exec(
                    QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                   "current_database() AND pid <> pg_backend_pid()"));
            }
        });
        messages.clear();
        const bool saved = form->save();
        DriverConnections::setStatementHook({});
        if (!dropped) {
            ASSERT_TRUE(saved) << messages.texts().join(u'\n').toStdString();
            break;
        }
        ++drops;
        ASSERT_FALSE(saved) << "dropped before statement " << n;
        EXPECT_EQ(count(QStringLiteral("1 = 1")), rowsBefore) << "dropped before statement " << n;
        EXPECT_EQ(shownChain(), 3);
        EXPECT_EQ(form->QryDetNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(), 3);
        EXPECT_TRUE(form->hasPendingChanges());
    }
    EXPECT_GE(drops, 5); // the begin, the lock, the number checks, the rows
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("La cadena quedó grabada con el número 4")});
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 4 AND DES_CADE = 'Nueva'")), 3);
    EXPECT_EQ(count(QStringLiteral("DES_CADE = 'Nueva'")), 3);
}

// The company's numbering lock is held only while the server works on a save, never while it waits for
// the workstation: a save whose workstation hears nothing more once it has sent it (the link went quiet)
// is stored whole, and the lock is free, before any answer reaches the workstation.
TEST_F(SaveOutcome, ASaveWhoseWorkstationWentQuietHoldsNoLockMeanwhile) {
    typeChain();
    relay->holdAnswers(true);
    std::atomic<bool> stored = false;
    std::atomic<bool> lockFree = false;
    std::thread other([&] {
        {
            QSqlDatabase c = testsupport::connectAs(db.session(), QStringLiteral("quiet-link-other"));
            QSqlQuery q(c);
            // Bounded: the save is on the server in a moment, or never while its workstation is quiet.
            for (int tries = 0; tries < 200 && !stored; ++tries) {
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_GRABA")) && q.next() &&
                    q.value(0).toInt() > 0)
                    stored = true;
                else
                    QThread::msleep(25);
            }
            lockFree =
                q.exec(QStringLiteral("BEGIN")) &&
                q.exec(QStringLiteral("SELECT 1 FROM GN_BLOQU WHERE COD_EMPR = 1 FOR UPDATE NOWAIT")) &&
                q.exec(QStringLiteral("ROLLBACK"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("quiet-link-other"));
        relay->holdAnswers(false);
    });

    const bool saved = form->save();
    other.join();

    EXPECT_TRUE(stored);
    EXPECT_TRUE(lockFree);
    EXPECT_TRUE(saved) << messages.texts().join(u'\n').toStdString();
    expectStoredOnceAs3();
    EXPECT_FALSE(form->hasPendingChanges());
}

} // namespace

// After a lost answer, the next save tells a chain's number only for a chain the lost save added: a
// deletion or an edit that landed is not announced as a chain stored under some number.
TEST_F(SaveOutcome, ALostCommitThatAddedNoChainTellsNoChainNumberWhenItLanded) {
    const struct {
        const char* change;
        std::function<void(ChainForm&)> act; // ends with a save whose answer is lost
        QString stored;                      // what the server then holds
        int rows;
    } cases[] = {
        {"chain 1 deleted with its line",
         [](ChainForm& f) {
             ASSERT_TRUE(f.QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
             EXPECT_ANY_THROW(f.deleteCurrent()); // as the key's handler, which shows it
         },
         QStringLiteral("COD_CADE = 1"), 0},
        {"chain 2's description edited",
         [](ChainForm& f) {
             ASSERT_TRUE(f.QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
             f.QryNmTivar->edit();
             f.QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(QStringLiteral("Editada"));
             f.QryNmTivar->post();
             f.save();
         },
         QStringLiteral("COD_CADE = 2 AND DES_CADE = 'Editada'"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        fillChains();
        form = std::make_unique<ChainForm>(db);
        form->create();
        const int dropped = relay->commitsDropped();
        relay->dropAfterCommit(true);
        c.act(*form);
        relay->dropAfterCommit(false);
        ASSERT_EQ(relay->commitsDropped(), dropped + 1);
        ASSERT_EQ(count(c.stored), c.rows);
        ASSERT_TRUE(form->hasPendingChanges());
        messages.clear();

        EXPECT_TRUE(form->save());

        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
        EXPECT_EQ(count(c.stored), c.rows);
        EXPECT_FALSE(form->hasPendingChanges());
    }
}

TEST_F(SaveOutcome, ALostCommitWhoseLinesWereRenumberedTakesTheServersConsecutives) {
    ASSERT_TRUE(form->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
    form->addLine(601, QStringLiteral("0061"));
    form->addLine(602, QStringLiteral("0062"));
    // Another workstation takes the consecutive the first line was typed with.
    db.exec(
        QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                       "EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1, 1, 700, '0070', 'Previa', "
                       "'N', 'OTRO', '2024-03-15 09:30:00', 'A')"));
    relay->dropAfterCommit(true);
    EXPECT_FALSE(form->save());
    relay->dropAfterCommit(false);
    messages.clear();

    EXPECT_TRUE(form->save()) << messages.texts().join(u'\n').toStdString();

    EXPECT_EQ(count(QStringLiteral("COD_CADE = 1 AND COD_CONS > -1")), 4);
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 1 AND COD_CONS = 2 AND COD_EMPL = 601")), 1);
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 1 AND COD_CONS = 3 AND COD_EMPL = 602")), 1);
    QStringList shown;
    for (int row = 0; row < form->QryDetNmTivar->recordCount(); ++row)
        shown << form->QryDetNmTivar
                     ->valueAt(row, form->QryDetNmTivar->fieldByName(QStringLiteral("COD_CONS")))
                     .toString();
    EXPECT_EQ(shown, (QStringList{"0", "2", "3"}));
    EXPECT_FALSE(form->hasPendingChanges());
}

// The notice of a save whose answer was lost comes from the session that was lost, as another
// workstation's would: the list reads the chains again while the typed chain waits to be resolved.
TEST_F(SaveOutcome, TheListReadAgainAfterALostCommitStillHoldsTheTypedChainOnce) {
    typeChain();
    relay->dropAfterCommit(true);
    EXPECT_FALSE(form->save());
    relay->dropAfterCommit(false);
    const auto listed = [&](int chain) {
        int n = 0;
        for (int row = 0; row < form->QryNmTivar->recordCount(); ++row)
            n += form->QryNmTivar->valueAt(row, form->QryNmTivar->fieldByName(QStringLiteral("COD_CADE")))
                     .toInt() == chain;
        return n;
    };

    form->QryNmTivar->readChanges(platform::RowMergeMode::AllButCurrent);
    ASSERT_EQ(listed(3), 2); // the stored copy beside the typed one, until the save is resolved
    messages.clear();
    EXPECT_TRUE(form->save()) << messages.texts().join(u'\n').toStdString();

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("La cadena quedó grabada con el número 3")});
    expectStoredOnceAs3();
    EXPECT_EQ(listed(3), 1);
    EXPECT_FALSE(form->hasPendingChanges());
}
