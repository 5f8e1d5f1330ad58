// What another workstation saves reaches the open window without a refresh: the window is the module
// loaded as the host loads it, the other workstation a connection and a saver of its own under another
// clerk's login, saving through the same save path.

#include "ModuleSession.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/form/TfrmFormaMaestro.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using e2e::ModuleSession;
using platform::DataSet;

constexpr int deadlineMs = 15000; // a bound, not a wait: every wait ends as soon as its event is seen

/// Another clerk's workstation: the company's chain headers and the same saver as the window's.
class OtherWorkstation {
public:
    OtherWorkstation(const testsupport::TestSession& login, const QString& serverName) {
        connection_.setServerName(serverName);
        connection_.open(login);
        chains_.setRemoteServer(&connection_);
        chains_.setProviderName(QStringLiteral("DtsPNmTivar"));
        chains_.setSMainTable(QStringLiteral("NM_TIVAR"));
        chains_.setCommandText(
            QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = :EMPRESA AND COD_CONS = -1"));
        platform::Params::setAsSmallInt(chains_.params().paramByName(QStringLiteral("EMPRESA")), 1);
        saver_.setMaster(&chains_);
        saver_.setScope(QStringLiteral("COD_EMPR"), 1);
    }

    void add(int chain, const QString& description, const QString& executed = QStringLiteral("N")) {
        reopen();
        chains_.append();
        set(QStringLiteral("COD_EMPR"), 1);
        set(QStringLiteral("COD_CADE"), chain);
        set(QStringLiteral("COD_CONS"), -1);
        set(QStringLiteral("DES_CADE"), description);
        set(QStringLiteral("EJE_CUTA"), executed);
        set(QStringLiteral("ACT_ESTA"), QStringLiteral("A"));
        set(QStringLiteral("ACT_HORA"), QDateTime::currentDateTime());
        chains_.post();
        saver_.save();
    }
    void describe(int chain, const QString& description) {
        find(chain);
        chains_.edit();
        set(QStringLiteral("DES_CADE"), description);
        chains_.post();
        saver_.save();
    }
    void remove(int chain) {
        find(chain);
        chains_.remove();
        saver_.save();
    }

private:
    void reopen() {
        chains_.close();
        chains_.open();
    }
    void find(int chain) {
        reopen();
        if (!chains_.locate(QStringLiteral("COD_CADE"), chain))
            throw std::runtime_error("no such chain");
    }
    void set(const QString& field, const QVariant& value) { chains_.fieldByName(field)->setValue(value); }

    SDCOMConnection connection_;
    SClientDataSet chains_;
    MasterDetailSaver saver_;
};

/// The window's side: its chain list, what the status line says, and waits on its events.
struct Window {
    ModuleSession& s;

    DataSet& list() const { return *s.form()->dtsFrm->dataSet(); }
    QString notice() const { return s.form()->LblAviso->text(); }
    int current() const { return list().fieldByName(QStringLiteral("COD_CADE"))->asInteger(); }
    QList<int> chains() const {
        QList<int> numbers;
        const platform::Field* number = list().fieldByName(QStringLiteral("COD_CADE"));
        for (int row = 0; row < list().recordCount(); ++row)
            numbers.append(list().valueAt(row, number).toInt());
        return numbers;
    }
    bool shows(int chain) const { return chains().contains(chain); }
    bool waitFor(const std::function<bool()>& done) const { return QTest::qWaitFor(done, deadlineMs); }
};

struct Case {
    const char* name;
    bool postgresOnly;
    /// Runs on the database before the window opens; may be empty.
    std::function<void(testsupport::DemoTestDatabase&)> prepare;
    /// Runs with the window on its third chain, whose number is `onScreen`; `other` saves.
    std::function<void(Window& w, OtherWorkstation& other, int onScreen, bool postgres)> run;
};

class OtherWorkstations : public ::testing::TestWithParam<Case> {};

TEST_P(OtherWorkstations, TheirSavesShowWithoutARefresh) {
    ModuleSession s;
    if (GetParam().prepare)
        GetParam().prepare(s.db());
    s.load();
    Window w{s};
    OtherWorkstation other(s.db().clerk(1), s.form()->DCOMCnction->serverName());
    w.list().moveTo(2);
    const int onScreen = w.current();
    GetParam().run(w, other, onScreen, s.db().isPostgres());
    EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(u'|').toStdString();
}

QString typed(ModuleSession& s) {
    return s.child<QLineEdit>("DBEdit2")->text();
}

void typeDescription(ModuleSession& s, const QString& text) {
    s.form()->showRecordView();
    auto* description = s.child<QLineEdit>("DBEdit2");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(description, text);
}

const Case allCases[] = {
    {"NewChainTakesItsPlaceAndTheCursorStays", false,
     // A free number below every chain: the new row comes first, before the chain on screen.
     [](testsupport::DemoTestDatabase& db) {
         db.exec(
             QStringLiteral("DELETE FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = (SELECT MIN(COD_CADE) "
                            "FROM NM_TIVAR WHERE COD_EMPR = 1)"));
     },
     [](Window& w, OtherWorkstation& other, int onScreen, bool) {
         const int number = w.chains().first() - 1;
         other.add(number, QStringLiteral("Nueva de otra estación"));
         ASSERT_TRUE(w.waitFor([&] { return w.chains().first() == number; }));
         EXPECT_EQ(w.current(), onScreen);
         EXPECT_EQ(w.list().recNo(), 4);
         EXPECT_EQ(w.s.form()->LblRegistro->text(),
                   QStringLiteral("Registro 4 de %1").arg(w.list().recordCount()));
         EXPECT_EQ(w.notice(), QString());
     }},
    {"DeletedChainLeaves",
     false,
     {},
     [](Window& w, OtherWorkstation& other, int onScreen, bool) {
         const int chain = w.chains().last() + 1;
         other.add(chain, QStringLiteral("Para borrar"));
         ASSERT_TRUE(w.waitFor([&] { return w.shows(chain); }));
         other.remove(chain);
         ASSERT_TRUE(w.waitFor([&] { return !w.shows(chain); }));
         EXPECT_EQ(w.current(), onScreen);
     }},
    {"ChainOnScreenChangedIsReadAgain",
     false,
     {},
     [](Window& w, OtherWorkstation& other, int onScreen, bool) {
         other.describe(onScreen, QStringLiteral("Cambiada en otra estación"));
         ASSERT_TRUE(w.waitFor([&] { return !w.notice().isEmpty(); }));
         EXPECT_EQ(w.list().fieldByName(QStringLiteral("DES_CADE"))->asString(),
                   QStringLiteral("Cambiada en otra estación"));
         EXPECT_EQ(typed(w.s), QStringLiteral("Cambiada en otra estación"));
         EXPECT_TRUE(w.notice().contains(QStringLiteral("se volvió a leer"))) << w.notice().toStdString();
         EXPECT_TRUE(w.list().rowMarked(w.list().currentRow()));
         EXPECT_EQ(w.current(), onScreen);
     }},
    {"ChainOnScreenChangedWhileTheClerkTypesKeepsWhatWasTyped",
     false,
     {},
     [](Window& w, OtherWorkstation& other, int onScreen, bool postgres) {
         typeDescription(w.s, QStringLiteral("Lo que escribo"));
         // SQLite reads nothing while the clerk types: the row is posted, still not saved.
         if (!postgres) {
             w.s.form()->finishPendingEdit();
             w.list().post();
         }
         const int chain = w.chains().last() + 1;
         other.describe(onScreen, QStringLiteral("Cambio de la otra"));
         other.add(chain, QStringLiteral("Llega mientras escribo"));
         ASSERT_TRUE(w.waitFor([&] { return w.shows(chain); }));
         ASSERT_TRUE(w.waitFor([&] { return !w.notice().isEmpty(); }));
         EXPECT_TRUE(w.notice().contains(QStringLiteral("se conservan"))) << w.notice().toStdString();
         EXPECT_EQ(typed(w.s), QStringLiteral("Lo que escribo"));
         EXPECT_EQ(w.list().editing(), postgres);
         EXPECT_TRUE(w.s.form()->hasPendingChanges());
         EXPECT_EQ(w.current(), onScreen);
         // The stale-row refusal stays the guard: the other workstation's text is not overwritten.
         w.s.messages().clear();
         EXPECT_FALSE(w.s.form()->save());
         EXPECT_EQ(
             w.s.db()
                 .scalar(QStringLiteral("SELECT DES_CADE FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = "
                                        "%1 AND COD_CONS = -1")
                             .arg(onScreen))
                 .toString(),
             QStringLiteral("Cambio de la otra"));
     }},
    {"ChainFilteredOutOfTheListStaysOut",
     false,
     {},
     [](Window& w, OtherWorkstation& other, int onScreen, bool) {
         w.list().setFilter(QStringLiteral("COD_CONS = -1 AND EJE_CUTA = 'N'"));
         const int hidden = w.chains().last() + 1, shown = hidden + 1;
         other.add(hidden, QStringLiteral("Ejecutada"), QStringLiteral("S"));
         other.add(shown, QStringLiteral("Sin ejecutar"));
         ASSERT_TRUE(w.waitFor([&] { return w.shows(shown); }));
         EXPECT_FALSE(w.shows(hidden));
         (void)onScreen;
     }},
    {"SavesDuringALostConnectionShowOnceItIsBack",
     true,
     {},
     [](Window& w, OtherWorkstation& other, int onScreen, bool) {
         // The server ends the window's listening session (its last statement the LISTEN, or the
         // snapshot read after it) and takes no new login of its clerk for a while: the other
         // workstation saves while nobody listens.
         const QString login = w.s.db().session().user;
         w.s.db().exec(QStringLiteral("ALTER ROLE \"%1\" NOLOGIN").arg(login));
         w.s.db().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                      "datname = current_database() AND pid <> pg_backend_pid() AND (query "
                                      "LIKE 'LISTEN%' OR query LIKE '%pg_current_snapshot()%')"));
         ASSERT_TRUE(w.waitFor([&] { return w.notice().contains(QStringLiteral("se perdió la conexión")); }));
         const int chain = w.chains().last() + 1;
         other.add(chain, QStringLiteral("Grabada sin aviso"));
         w.s.db().exec(QStringLiteral("ALTER ROLE \"%1\" LOGIN").arg(login));
         ASSERT_TRUE(w.waitFor([&] { return w.shows(chain); }));
         EXPECT_EQ(w.notice(), QString());
         EXPECT_EQ(w.current(), onScreen);
     }},
};

// The administrator takes the company away from the clerk while the window is open (wxsetup clerk
// --revoke): the clerk's next save is refused in words, not in the server's, and nothing is stored.
TEST(CompanyTakenAway, TheNextSaveIsRefusedInWords) {
    if (qEnvironmentVariable("WX_TEST_BACKEND") != QLatin1String("postgresql"))
        return; // a SQLite file has no rights: the companies are the window's choice only
    const std::function<void(DataSet&)> changes[] = {
        [](DataSet& list) {
            list.edit();
            list.fieldByName(QStringLiteral("DES_CADE"))->setAsString(QStringLiteral("Cambiada"));
            list.post();
        },
        [](DataSet& list) {
            list.insert();
            list.fieldByName(QStringLiteral("DES_CADE"))->setAsString(QStringLiteral("Nueva"));
            list.post();
        },
    };
    for (const auto& change : changes) {
        ModuleSession s;
        s.load();
        DataSet& list = *s.form()->dtsFrm->dataSet();
        list.moveTo(1);
        const QString rows = QStringLiteral("SELECT COUNT(*) || '/' || MAX(DES_CADE) FROM NM_TIVAR");
        const QString before = s.db().scalar(rows).toString();
        s.db().exec(
            QStringLiteral("DELETE FROM GN_UEMPR WHERE UPPER(COD_USUA) = UPPER('%1') AND COD_EMPR = 1")
                .arg(s.db().clerk(0).user));
        change(list);
        EXPECT_FALSE(s.form()->save());
        ASSERT_EQ(s.messages().texts().size(), 1);
        EXPECT_TRUE(
            s.messages().texts().first().contains(QStringLiteral("ya no tenga asignada esta empresa")))
            << s.messages().texts().first().toStdString();
        EXPECT_FALSE(s.messages().texts().first().contains(QStringLiteral("policy")))
            << s.messages().texts().first().toStdString();
        EXPECT_EQ(s.db().scalar(rows).toString(), before);
    }
}

// A listening connection to lose is PostgreSQL's: SQLite reads the file itself.
std::vector<Case> cases() {
    const bool postgres = qEnvironmentVariable("WX_TEST_BACKEND") == QLatin1String("postgresql");
    std::vector<Case> kept;
    for (const Case& c : allCases)
        if (postgres || !c.postgresOnly)
            kept.push_back(c);
    return kept;
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherWorkstations, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

} // namespace
