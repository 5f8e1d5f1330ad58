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
    const int clerks = postgres ? 16 : 4, chains = postgres ? 50 : 10;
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

    s.form()->showRecordView();
    auto* description = s.child<QLineEdit>("DBEdit2");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(description, QStringLiteral("Cambio mio"));
    s.messages().clear();
    QTest::keyClick(description, Qt::Key_S, Qt::ControlModifier);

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

} // namespace
