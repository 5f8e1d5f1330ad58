// A workstation killed (SIGKILL) before each statement of a save in turn: the server keeps exactly what
// it held before that save, and the save that runs to its end stores the chain whole.
#include "ModuleSession.h"
#include "WorkstationProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// More statements than any of these saves sends: the loop ends when a save runs to its end.
constexpr int maxStatements = 60;

/// Company 1's chains as the clerks left them: every row but those of the "other workstation".
QStringList chainRows(const testsupport::TestDatabase& db) {
    return db.rows(QStringLiteral(
        "SELECT COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, ACT_USUA FROM NM_TIVAR "
        "WHERE COD_EMPR = 1 AND COALESCE(ACT_USUA, '') <> 'OTRO' ORDER BY COD_CADE, COD_CONS"));
}

struct InterruptedCase {
    const char* name;
    bool collide;  // another workstation takes the chain's number just before the save
    bool deleting; // the save deletes a chain with lines instead of storing a new one
};

class InterruptedSave : public ::testing::TestWithParam<InterruptedCase> {};

TEST_P(InterruptedSave, LeavesTheServerAsBeforeAndTheSaveThatEndsStoresTheChainWhole) {
    e2e::ModuleSession s;
    const testsupport::TestDatabase& db = s.db();
    QSqlQuery q(db.sql());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT COD_EMPL, NRO_CONT, COD_CADE FROM NM_TIVAR WHERE COD_EMPR = 1 AND "
                              "COD_CONS > -1 ORDER BY COD_CADE")));
    ASSERT_TRUE(q.next());
    const QString employee = QString::number(q.value(0).toLongLong()), contract = q.value(1).toString();
    const int chainWithLines = q.value(2).toInt();
    q.finish();
    const QStringList before = chainRows(db);
    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("go"));
    QFile(go).open(QIODevice::WriteOnly);

    int kills = 0;
    for (int n = 1; n <= maxStatements; ++n) {
        QProcessEnvironment faults;
        faults.insert(QStringLiteral("WX_WS_KILL_AT"), QString::number(n));
        if (GetParam().collide)
            faults.insert(QStringLiteral("WX_WS_COLLIDE"), QStringLiteral("1"));
        if (GetParam().deleting)
            faults.insert(QStringLiteral("WX_WS_DELETE"), QString::number(chainWithLines));
        e2e::WorkstationProcess w(db.session(),
                                  {QStringLiteral("K"), QStringLiteral("1"), employee, contract, go}, faults);
        ASSERT_TRUE(w.finish(60000)) << w.log();
        if (db.isPostgres() == false) {
            EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        }
        if (w.killed()) {
            ++kills;
            ASSERT_EQ(chainRows(db), before) << "killed before statement " << n << "\n" << w.log();
            continue;
        }
        ASSERT_EQ(w.exitCode(), 0) << w.log();
        if (GetParam().deleting) {
            EXPECT_TRUE(w.output().contains(QStringLiteral("DELETED"))) << w.log();
            EXPECT_EQ(
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1")
                              .arg(chainWithLines))
                    .toInt(),
                0);
        } else {
            const QRegularExpression saved(QStringLiteral("^SAVED (\\d+) Cadena K-1$"));
            const QStringList found = w.output().filter(saved);
            ASSERT_EQ(found.size(), 1) << w.log();
            const QString number = saved.match(found.first()).captured(1);
            const QString chain =
                QStringLiteral(" FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = %1").arg(number);
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*)") + chain +
                                QStringLiteral(" AND COD_CONS = -1 AND "
                                               "DES_CADE = 'Cadena K-1'"))
                          .toInt(),
                      1);
            EXPECT_EQ(
                db.scalar(QStringLiteral("SELECT COUNT(*)") + chain + QStringLiteral(" AND COD_CONS > -1"))
                    .toInt(),
                2);
            EXPECT_EQ(chainRows(db).size(), before.size() + 3);
            if (GetParam().collide) {
                EXPECT_TRUE(w.output().filter(QStringLiteral("TOLD")).join(u' ').contains(number)) << w.log();
            }
        }
        break;
    }
    EXPECT_GE(kills, 3) << "the save was killed before too few of its statements";
    EXPECT_LT(kills, maxStatements) << "the save never ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Saves, InterruptedSave,
                         ::testing::Values(InterruptedCase{"NewChain", false, false},
                                           InterruptedCase{"CollidedChain", true, false},
                                           InterruptedCase{"DeletedChain", false, true}),
                         [](const ::testing::TestParamInfo<InterruptedCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
