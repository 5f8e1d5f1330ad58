// What the main actions of the window cost in statements and round trips, on a company with 1,000
// chains of 10 lines and one chain of 1,000 lines: constant numbers, whatever the size of the data.
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "db/DemoDatabase.h"
#include "host/ModuleLoader.h"
#include "host/ModuleObjects.h"
#include "platform/data/DataSet.h"
#include "platform/report/Report.h"
#include "platform/runtime/Application.h"
#include "report/TDtmReporte.h"
#include "suite/form/RemoteChanges.h"
#include "suite/providers/ChainsWatcher.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "valuelist/TCaptura.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

namespace {

class RoundTrips : public WindowFixture {
protected:
    RoundTrips() {
        QSqlDatabase sql = db.sql();
        demo::fillVolume(sql, 1, kChains, 10, 300);
        demo::fillVolume(sql, 1, 1, kLongChainLines, 300);
        longChain_ =
            db.scalar(QStringLiteral("SELECT MAX(COD_CADE) FROM NM_TIVAR WHERE COD_EMPR = 1")).toInt();
    }

    /// What `action` sent through the window's connection.
    SqlTraffic sentBy(TFrmNmTivar& w, const std::function<void()>& action) const {
        const SqlTraffic before = w.DCOMCnction->traffic();
        action();
        const SqlTraffic after = w.DCOMCnction->traffic();
        return {after.statements - before.statements, after.roundTrips - before.roundTrips};
    }

    // A pick in the value list: the employee column's ellipsis, the first row taken with Enter.
    static void pickFirstEmployee(TFrmNmTivar& w) {
        const int opened = whileModal([&] { clickEllipsis(w); },
                                      [](QDialog& dialog) {
                                          auto* search =
                                              dialog.findChild<QLineEdit*>(QStringLiteral("edtBusqueda"));
                                          ASSERT_NE(search, nullptr);
                                          search->setFocus();
                                          QTest::keyClick(search, Qt::Key_Return);
                                      });
        EXPECT_EQ(opened, 1);
    }

    static constexpr int kChains = 1000;
    static constexpr int kLongChainLines = 1000;
    int longChain_ = 0;
};

TEST_F(RoundTrips, MainActionsCostConstantRoundTripsOnBothEngines) {
    TFrmNmTivar& w = load();
    const SqlTraffic opening = w.DCOMCnction->traffic();
    showRecordView(w);
    ASSERT_GE(headers().recordCount(), kChains);

    goToChain(1);
    const SqlTraffic smallMove = sentBy(w, [&] { goToChain(2); });
    const SqlTraffic longMove = sentBy(w, [&] { goToChain(longChain_); });
    ASSERT_EQ(lines().recordCount(), kLongChainLines);
    // Every line's names are on hand without asking again.
    const SqlTraffic names = sentBy(w, [&] {
        for (int row = 0; row < lines().recordCount(); ++row)
            ASSERT_FALSE(lines().valueAt(row, DtmNmTivar->QryDetNmTivarDtfApeEmpl).toString().isEmpty());
    });

    const SqlTraffic lineInsert = sentBy(w, [&] { lines().append(); });
    const SqlTraffic pick = sentBy(w, [&] { pickFirstEmployee(w); });
    EXPECT_FALSE(DtmNmTivar->QryDetNmTivarDtfApeEmpl->asString().isEmpty());
    lines().cancel();

    const auto runReport = [&] {
        DtmReporte->IniciarReporte(DtmReporte->frxReport1, QStringLiteral("WNmTivar"), w.dtsFrm,
                                   QStringLiteral("-"));
        EXPECT_GT(DtmReporte->frxReport1->prepare().pages.size(), 100u);
        QVariant count;
        DtmReporte->frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
        EXPECT_EQ(count.toInt(), kChains + 5);
    };
    const SqlTraffic reportRun = sentBy(w, runReport);
    // The list read again holds its first packet only: the report reads the rest.
    headers().close();
    headers().open();
    ASSERT_FALSE(headers().allRowsFetched());
    const SqlTraffic partReport = sentBy(w, runReport);

    // New chains typed, each line another employee, then saved with one press and left until the window
    // is idle: one of 50 lines as typed, one of 5 lines whose number another workstation took meanwhile.
    const QStringList staff = activeContracts(1);
    ASSERT_GE(staff.size(), 50);
    const auto typeChain = [&](const QString& description, int lineCount) {
        headers().append();
        headers().fieldByName(QStringLiteral("DES_CADE"))->setValue(description);
        headers().post();
        for (int i = 0; i < lineCount; ++i) {
            lines().append();
            lines().fieldByName(QStringLiteral("COD_EMPL"))->setValue(staff[i].section(u'|', 0, 0));
            lines().fieldByName(QStringLiteral("NRO_CONT"))->setValue(staff[i].section(u'|', 1));
            lines().post();
        }
    };
    const auto shownNames = [&] {
        QStringList shown;
        for (int row = 0; row < lines().recordCount(); ++row)
            shown << lines().valueAt(row, DtmNmTivar->QryDetNmTivarDtfNomEmpl).toString() + u' ' +
                         lines().valueAt(row, DtmNmTivar->QryDetNmTivarDtfApeEmpl).toString();
        return shown;
    };
    const auto saveUntilIdle = [&] {
        const QStringList typed = shownNames();
        ASSERT_EQ(typed.size(), lines().recordCount());
        ASSERT_FALSE(typed.first().trimmed().isEmpty());
        EXPECT_TRUE(w.save()) << errors().join(u'|').toStdString();
        for (int turn = 0; turn < 20; ++turn)
            QApplication::processEvents();
        EXPECT_EQ(shownNames(), typed);
    };
    typeChain(QStringLiteral("Cincuenta líneas"), 50);
    const SqlTraffic save = sentBy(w, saveUntilIdle);

    // The other workstation's chain is not read in before the save finds it: no notice of it may
    // come while the window waits to be idle.
    w.remoteChanges().stop();
    typeChain(QStringLiteral("Renumerada"), 5);
    const int typedNumber = DtmNmTivar->QryNmTivarCOD_CADE->asInteger();
    db.exec(
        QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, "
                       "EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, -1, -1, '-1', 'Otra "
                       "estación', 'N', 'OTRO', '2024-03-15 09:30:00', 'A')")
            .arg(typedNumber));
    const SqlTraffic renumberedSave = sentBy(w, saveUntilIdle);
    // Read again as another workstation's save makes the window read: the lines are the renumbered
    // chain's.
    static_cast<SClientDataSet&>(lines()).readChanges(platform::RowMergeMode::All);
    EXPECT_EQ(lines().recordCount(), 5);
    EXPECT_EQ(DtmNmTivar->QryNmTivarCOD_CADE->asInteger(), typedNumber + 1);
    for (int row = 0; row < lines().recordCount(); ++row)
        EXPECT_EQ(lines().valueAt(row, DtmNmTivar->QryDetNmTivarCOD_CADE).toInt(), typedNumber + 1) << row;

    // On PostgreSQL reads that need nothing of each other share one round trip and one read-only
    // transaction (its begin, settings, rollback and the locks' release: four statements with them);
    // SQLite has no link, and each read is a turn of its own.
    const bool pg = db.isPostgres();
    const struct {
        const char* action;
        SqlTraffic sent;
        int roundTrips;  // what the work needs
        int reads;       // statements of the work itself
        int oneOffs = 0; // round trips that carry one statement of their own, outside a read's transaction
    } cases[] = {
        // PostgreSQL, in one round trip: the user's companies with the written tables' shapes, the
        // chain list's first packet of the company the session names, the lines opened with the
        // parameters they had, and the lines of the list's first chain with their names, taken from its
        // first row on the server, behind the check of the site's layout, and the server's snapshot
        // before the list, for the change listener that did not wait. SQLite: the file's tables
        // with its layout, the journal, the catalogue and the longest picture, the companies, the
        // list's key in the catalogue (two reads), its first packet, the lines twice and the names.
        {"opening", opening, pg ? 1 : 11, pg ? 8 : 11},
        // The lines of the chain and their names.
        {"small move", smallMove, pg ? 1 : 2, 2},
        {"long move", longMove, pg ? 1 : 2, 2},
        {"names of 1,000 lines", names, 0, 0},
        // The next line number comes from the loaded lines of a stored chain.
        {"line insert", lineInsert, 0, 0},
        // The value list's two opens, the picked employee's names, the contract check.
        {"pick", pick, 4, 4},
        // The company, the lines of every listed chain and their names, a thousand chains a read: on
        // PostgreSQL the first two reads in the company's round trip (the list holds a few more).
        {"report of 1,000 chains", reportRun, pg ? 1 : 3, 3},
        // The same, the list holding its first packet: the packet after it goes in the company's round
        // trip, its chains' lines in one more.
        {"report of a list read in part", partReport, pg ? 2 : 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sent.roundTrips, c.roundTrips) << c.action << ": " << c.sent.statements << " statements";
        EXPECT_EQ(c.sent.statements, (pg ? 4 * (c.roundTrips - c.oneOffs) : 0) + c.reads) << c.action;
    }
    EXPECT_EQ(smallMove.roundTrips, longMove.roundTrips);
    // PostgreSQL: the whole save in one round trip, sent with its commit (the begin, the numbering lock,
    // the numbers the server works out, the chain's row and its 50 lines, the token). SQLite has no link:
    // there each statement is a turn, the begin's lock, the number checks and the token's insert too, and
    // a data set's inserts go as one statement.
    // The names the lines showed as typed stay: nothing asks for them again once the rows take the
    // numbers the save gave.
    EXPECT_EQ(save.roundTrips, db.isPostgres() ? 1 : 7) << save.statements << " statements";
    EXPECT_EQ(renumberedSave.roundTrips, db.isPostgres() ? 1 : 8)
        << renumberedSave.statements << " statements";
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

// The first screen costs what it costs for the company the session names, whichever company the window
// opens on: the server takes the same one from the user's companies in the same round trip. Read
// before the listening for that company began, the rows are read again once the window is free, so
// that a save in between is not missed (a change made here without a notice stands for it).
TEST_F(RoundTrips, TheFirstScreenOfAnyCompanyIsOneReadAfterTheLogin) {
    const bool pg = db.isPostgres();
    const struct {
        const char* named;
        int company;
        int chains;
        bool readAgain;
    } cases[] = {
        {"1", 1, kChains + 5, false},    // the first of the user's
        {"2", 2, 1, false},              // another of the user's
        {"", 1, kChains + 5, true},      // none
        {"3", 1, kChains + 5, true},     // one the user was not given
        {"99999", 1, kChains + 5, true}, // one that no company can have
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        TFrmNmTivar& w = load(QString::fromLatin1(c.named));
        const SqlTraffic opening = w.DCOMCnction->traffic();
        EXPECT_EQ(platform::application().tag, c.company);
        EXPECT_EQ(opening.roundTrips, pg ? 1 : 11) << opening.statements << " statements";
        // A named company's listener, prepared at the login, has the server's snapshot read before the
        // list.
        EXPECT_EQ(opening.statements, (pg ? 4 : 0) + (pg ? 7 + (*c.named ? 1 : 0) : 11));

        if (pg) { // SQLite reads nothing ahead; its file's change counter tells of the change in time
            // A change before the listener it did not wait for listens may be one it is never told of:
            // the window reads again then. Here the change comes once it listens, and once what any
            // other transaction ending meanwhile made it read is read.
            if (!c.readAgain) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return w.remoteChanges().watcher().listening(); }, 15000));
                for (int turn = 0; turn < 20; ++turn)
                    QApplication::processEvents();
            }
            const QString changed = QStringLiteral("Cambiada con «%1»").arg(QLatin1String(c.named));
            db.exec(
                QStringLiteral("UPDATE NM_TIVAR SET DES_CADE = '%1' WHERE COD_EMPR = %2 AND COD_CADE = %3")
                    .arg(changed)
                    .arg(c.company)
                    .arg(headers().fieldByName(QStringLiteral("COD_CADE"))->asInteger()));
            for (int turn = 0; turn < 20; ++turn)
                QApplication::processEvents();
            EXPECT_EQ(headers().fieldByName(QStringLiteral("DES_CADE"))->asString() == changed, c.readAgain);
        }
        headers().fetchAllRows();
        EXPECT_EQ(headers().recordCount(), c.chains);
        ModuleLoader::unload();
    }
}

} // namespace
