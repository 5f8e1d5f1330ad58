#include "ModuleSession.h"
#include "WorkstationProcess.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "suite/form/TfrmFormaMaestro.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using e2e::ModuleSession;

TEST(Workstations, ClerksSavingChainsAtTheSameMomentKeepEveryRowAndAreToldTheirNumbers) {
    ModuleSession s;
    QSqlQuery q(s.db().sql());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = 1 AND "
                                      "IND_ACTI = 'A' ORDER BY COD_EMPL")));
    ASSERT_TRUE(q.next());
    const QString employee = QString::number(q.value(0).toLongLong()), contract = q.value(1).toString();
    q.finish(); // an open statement would hold the file
    const int headersBefore =
        s.db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CONS = -1"))
            .toInt();

    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("go"));
    // Many clerks on the server, a few on the shared file (SQLite writes one at a time).
    const bool postgres = s.db().isPostgres();
    int clerks = postgres ? 16 : 4, chains = postgres ? 50 : 10;
    // A larger run by hand: WX_E2E_CLERKS=32 WX_E2E_CHAINS=50.
    if (qEnvironmentVariableIsSet("WX_E2E_CLERKS")) {
        clerks = qEnvironmentVariableIntValue("WX_E2E_CLERKS");
        chains = qEnvironmentVariableIntValue("WX_E2E_CHAINS");
    }
    std::vector<std::unique_ptr<e2e::WorkstationProcess>> workstations;
    // The workstations log in as clerks of their own, a clerk on two workstations where there are more
    // than the nine that role names allow.
    std::vector<testsupport::TestSession> logins;
    for (int c = 1; c <= std::min(clerks, 9); ++c)
        logins.push_back(s.db().clerk(c));
    for (int c = 0; c < clerks; ++c)
        workstations.push_back(std::make_unique<e2e::WorkstationProcess>(
            logins[size_t(c) % logins.size()],
            QStringList{QStringLiteral("W%1").arg(c), QString::number(chains), employee, contract, go}));
    // Every clerk has the window open before any of them starts typing.
    for (auto& w : workstations)
        ASSERT_TRUE(w->waitReady()) << w->log();
    QFile(go).open(QIODevice::WriteOnly);

    QSet<int> numbers;
    const QRegularExpression saved(QStringLiteral("^SAVED (\\d+) (.*)$"));
    for (auto& w : workstations) {
        ASSERT_TRUE(w->finish(300000));
        const std::string log = w->log();
        EXPECT_EQ(w->exitCode(), 0) << log;
        QString told;
        int savedHere = 0;
        for (const QString& line : w->output()) {
            if (line.startsWith(QStringLiteral("TOLD "))) {
                told += line;
                continue;
            }
            const QRegularExpressionMatch m = saved.match(line);
            if (!m.hasMatch())
                continue;
            ++savedHere;
            const int number = m.captured(1).toInt();
            EXPECT_FALSE(numbers.contains(number)) << "two chains reported number " << number;
            numbers.insert(number);
            // A clerk whose chain took another number than the one first shown was told which.
            if (!told.isEmpty()) {
                EXPECT_TRUE(told.contains(QString::number(number))) << log;
            }
            told.clear();
            const QString where =
                QStringLiteral(" FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1").arg(number);
            EXPECT_EQ(
                s.db()
                    .scalar(QStringLiteral("SELECT DES_CADE") + where + QStringLiteral(" AND COD_CONS = -1"))
                    .toString(),
                m.captured(2));
            EXPECT_EQ(
                s.db()
                    .scalar(QStringLiteral("SELECT COUNT(*)") + where + QStringLiteral(" AND COD_CONS > -1"))
                    .toInt(),
                2);
        }
        EXPECT_EQ(savedHere, chains) << log;
    }
    EXPECT_EQ(
        s.db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CONS = -1"))
            .toInt(),
        headersBefore + clerks * chains);
}

/// The clerk types over the current chain's description and presses Ctrl+S, the messages cleared first.
void retypeDescriptionAndSave(ModuleSession& s, const QString& text) {
    s.form()->showRecordView();
    auto* description = s.child<QLineEdit>("DBEdit2");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(description, text);
    s.messages().clear();
    QTest::keyClick(description, Qt::Key_S, Qt::ControlModifier);
}

struct StaleCase {
    const char* name;
    const char* otherWorkstation; // what another workstation did to the current chain meanwhile
    const char* expectedDescription;
};

class StaleRow : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleRow, TheSecondSaveIsRefusedAndNothingIsOverwritten) {
    ModuleSession s;
    s.load();
    platform::DataSet* master = s.form()->dtsFrm->dataSet();
    const int chain = master->fieldByName(QStringLiteral("COD_CADE"))->asInteger();
    const QString where =
        QStringLiteral(" WHERE COD_EMPR = 1 AND COD_CADE = %1 AND COD_CONS = -1").arg(chain);
    s.db().exec(QString::fromLatin1(GetParam().otherWorkstation) + where);

    retypeDescriptionAndSave(s, QStringLiteral("Cambio mio"));

    EXPECT_FALSE(s.messages().texts().isEmpty());
    EXPECT_TRUE(s.form()->hasPendingChanges()); // what the clerk typed is still there
    const QVariant stored = s.db().scalar(QStringLiteral("SELECT DES_CADE FROM NM_TIVAR") + where);
    if (GetParam().expectedDescription)
        EXPECT_EQ(stored.toString(), QLatin1String(GetParam().expectedDescription));
    else
        EXPECT_TRUE(stored.isNull()) << "a deleted chain came back";
}

INSTANTIATE_TEST_SUITE_P(
    OtherWorkstation, StaleRow,
    ::testing::Values(StaleCase{"changed", "UPDATE NM_TIVAR SET DES_CADE = 'Cambio de otro puesto'",
                                "Cambio de otro puesto"},
                      StaleCase{"deleted", "DELETE FROM NM_TIVAR", nullptr}),
    [](const ::testing::TestParamInfo<StaleCase>& p) { return std::string(p.param.name); });

/// This process's time zone for the life of the object (the C library's, which Qt's local time follows).
class ZoneOfThisWorkstation {
public:
    explicit ZoneOfThisWorkstation(const char* zone)
        : before_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneOfThisWorkstation() {
        qputenv("TZ", before_);
        tzset();
    }

private:
    QByteArray before_;
};

struct ForeignStampCase {
    const char* name;
    const char* zone;  // the editing workstation's
    const char* stamp; // written by a workstation in another zone
};

class ForeignStamp : public ::testing::TestWithParam<ForeignStampCase> {};

// The chain's rows carry a stamp written elsewhere; here the clerk edits the chain, then deletes it.
TEST_P(ForeignStamp, TheChainIsEditedAndDeletedAsStored) {
    ZoneOfThisWorkstation zone(GetParam().zone);
    ModuleSession s;
    const QString firstChain = QStringLiteral(" FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = (SELECT "
                                              "MIN(COD_CADE) FROM NM_TIVAR WHERE COD_EMPR = 1)");
    const int chain = s.db().scalar(QStringLiteral("SELECT MIN(COD_CADE)") + firstChain).toInt();
    const QString rows = QStringLiteral(" FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1").arg(chain);
    s.db().exec(QStringLiteral("UPDATE NM_TIVAR SET ACT_HORA = '%1' WHERE COD_EMPR = 1 AND COD_CADE = %2")
                    .arg(QLatin1String(GetParam().stamp))
                    .arg(chain));
    s.load();
    platform::DataSet* master = s.form()->dtsFrm->dataSet();
    ASSERT_TRUE(master->locate(QStringLiteral("COD_CADE"), chain));

    retypeDescriptionAndSave(s, QStringLiteral("Cambio mio"));
    EXPECT_TRUE(s.messages().texts().isEmpty()) << s.messages().texts().join(u'\n').toStdString();
    EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(u'\n').toStdString();
    ASSERT_FALSE(s.form()->hasPendingChanges());
    EXPECT_EQ(s.db().scalar(QStringLiteral("SELECT DES_CADE") + rows + QStringLiteral(" AND COD_CONS = -1")),
              QStringLiteral("Cambio mio"));

    // Its lines still carry the foreign stamp: the delete compares them as stored too.
    s.form()->showListView();
    auto* list = s.child("DBGFrm");
    s.messages().setAnswer(platform::MessageResult::Ok);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(u'\n').toStdString();
    EXPECT_FALSE(s.form()->hasPendingChanges()) << s.messages().texts().join(u'\n').toStdString();
    EXPECT_EQ(s.db().scalar(QStringLiteral("SELECT COUNT(*)") + rows).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ZoneOfTheEditingWorkstation, ForeignStamp,
    ::testing::Values(ForeignStampCase{"SpringGap", "Europe/Madrid", "2026-03-29T02:30:00.000"},
                      ForeignStampCase{"SpringGapWithMilliseconds", "America/New_York",
                                       "2026-03-08T02:15:09.250"},
                      ForeignStampCase{"HalfHourGap", "Australia/Lord_Howe", "2026-10-04T02:10:00.000"},
                      ForeignStampCase{"AutumnFold", "Europe/Madrid", "2026-10-25T02:30:00.000"}),
    [](const ::testing::TestParamInfo<ForeignStampCase>& p) { return std::string(p.param.name); });

} // namespace
