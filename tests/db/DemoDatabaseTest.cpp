/*
 * Checks the demo database: that its schema accepts the queries it must serve, that its keys hold,
 * and that the generated rows have the shapes and links expected of them. A TestDatabase comes
 * with the schema already created but without rows, and each test has its own. The DemoData tests
 * fill theirs through fillDemo first, while the volume test calls fillVolume on an empty one. Most
 * checks count rows with SQL, often counting the rows that break a rule and expecting zero.
 */
#include "DemoDatabase.h"
#include "support/TestDatabase.h"

#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using testsupport::TestDatabase;

// A NULL result, such as MAX over no rows, converts to 0 here, so it cannot be told apart from a
// real zero.
int count(const TestDatabase& db, const QString& query) {
    return db.scalar(query).toInt();
}

TEST(DemoDatabase, SchemaAnswersTheModulesQueriesOnAnEmptyDatabase) {
    TestDatabase db;
    for (const char* query :
         {"SELECT MAX(COD_CADE) COD_CADE FROM NM_TIVAR WHERE  COD_EMPR = 12",
          "SELECT MAX(COD_CONS) COD_CONS FROM NM_TIVAR WHERE COD_CADE = 7 AND  COD_EMPR = 12",
          "SELECT APE_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = 345 AND  COD_EMPR = 12",
          "SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPL = 345 AND NRO_CONT = '0042' AND IND_ACTI = 'A' AND  "
          "COD_EMPR = 12",
          " SELECT A.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, A.NRO_CONT  FROM NM_CONTR A, BI_EMPLE B  WHERE "
          "B.COD_EMPR = "
          "A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL    AND A.IND_ACTI = 'A'    AND A.COD_EMPR = 1",
          "SELECT * FROM GN_EMPRE WHERE COD_EMPR = 1", "SELECT * FROM GN_UEMPR", "SELECT * FROM GN_NOTAS",
          "SELECT * FROM GN_ERROR"}) {
        QSqlQuery q(db.sql());
        // With no rows stored, success means that the statement is valid and that its tables and
        // columns exist, not that it finds anything.
        EXPECT_TRUE(q.exec(QString::fromUtf8(query))) << query << ": " << q.lastError().text().toStdString();
    }
}

TEST(DemoDatabase, KeysRefuseDuplicateRows) {
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS) VALUES (1, 1, -1)"));
    // The duplicate goes through a plain QSqlQuery, whose exec reports a refusal as false, so the
    // test can expect it.
    QSqlQuery q(db.sql());
    EXPECT_FALSE(
        q.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS) VALUES (1, 1, -1)")));
    // The pair 1, 2 is not in use yet, so only the omitted COD_CONS can cause the refusal.
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE) VALUES (1, 2)")))
        << "key columns are required";
}

TEST(DemoDatabase, CreatingTheSchemaTwiceFailsWithTheDriversText) {
    TestDatabase db;
    // A copy of a QSqlDatabase refers to the same connection, so createSchema meets the tables
    // that TestDatabase has already made.
    QSqlDatabase sql = db.sql();
    try {
        demo::createSchema(sql);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The table name must survive into the exception text, so that the message tells which
        // object was in the way.
        EXPECT_NE(std::string(e.what()).find("GN_EMPRE"), std::string::npos) << e.what();
    }
}

// GoogleTest builds a new fixture for each test, so every test starts from freshly filled data and
// cannot see another's changes.
class DemoData : public ::testing::Test {
protected:
    void SetUp() override {
        QSqlDatabase sql = db.sql();
        demo::fillDemo(sql);
    }
    TestDatabase db;
};

TEST_F(DemoData, CompaniesIncludeCountrySixAndCarryALogo) {
    EXPECT_GE(count(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), 2);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE PAI_EMPR = 6")), 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE NOM_EMPR IS NULL OR NIT_EMPR IS "
                                       "NULL OR DIR_EMPR IS NULL")),
              0);
    QImage logo;
    // Decoding as PNG proves that the stored bytes are a complete image and not just a filled
    // column. ASSERT is used because the width of an image that failed to load says nothing.
    ASSERT_TRUE(logo.loadFromData(
        db.scalar(QStringLiteral("SELECT BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = 1")).toByteArray(), "PNG"));
    EXPECT_GT(logo.width(), 16);
}

TEST_F(DemoData, EmployeesHaveActiveAndInactiveContractsOfEveryShape) {
    EXPECT_GE(count(db, QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE")), 200);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'A'")), 100);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'I'")), 50);
    // One active contract has a number that reads as a date, the input for which
    // LookupQueryText::build needs its list of text columns.
    EXPECT_EQ(count(db, QStringLiteral(
                            "SELECT COUNT(*) FROM NM_CONTR WHERE NRO_CONT = '1/2/2020' AND IND_ACTI = 'A'")),
              1);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE NRO_CONT LIKE 'C-%'")), 0);
    // The leading zeros survive only if the number is stored and compared as text.
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE NRO_CONT = '0042'")), 0);
    // Asks for a surname with a blank inside and, in the same row, a name with an accented letter.
    EXPECT_GT(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM BI_EMPLE WHERE APE_EMPL LIKE '% %' AND NOM_EMPL LIKE '%í%'")),
        0);
    // Every active contract belongs to an employee of the same company: the value list joins on that.
    EXPECT_EQ(
        count(db, QStringLiteral(
                      "SELECT COUNT(*) FROM NM_CONTR A WHERE NOT EXISTS (SELECT 1 FROM BI_EMPLE B WHERE "
                      "B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL)")),
        0);
}

TEST_F(DemoData, ChainLinesNameActiveContractsOfTheirCompany) {
    // Rows with COD_CONS -1 stand for the chain itself, and those above -1 are its lines.
    EXPECT_GE(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CONS = -1")), 3);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CONS > -1")), 5);
    EXPECT_GT(count(db, QStringLiteral("SELECT MAX(LENGTH(DES_CADE)) FROM NM_TIVAR")), 80);
    // Counts the lines for which no active contract has the same company, employee and contract
    // number; a single stray line fails the test.
    EXPECT_EQ(
        count(db,
              QStringLiteral(
                  "SELECT COUNT(*) FROM NM_TIVAR T WHERE COD_CONS > -1 AND NOT EXISTS (SELECT 1 FROM "
                  "NM_CONTR C "
                  "WHERE C.COD_EMPR = T.COD_EMPR AND C.COD_EMPL = T.COD_EMPL AND C.NRO_CONT = T.NRO_CONT AND "
                  "C.IND_ACTI = 'A')")),
        0);
    // The row for the chain itself names no employee or contract: it carries -1 in one column and
    // the text '-1' in the other.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CONS = -1 AND (COD_EMPL <> "
                                       "-1 OR NRO_CONT <> '-1')")),
              0);
}

TEST_F(DemoData, UsersMayUseSomeCompanies) {
    // Compared with the current number of companies rather than a fixed one, so adding a demo
    // company also requires a row for ADMIN.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = 'ADMIN'")),
              count(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")));
    const int clerk = count(db, QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = 'CLERK1'"));
    EXPECT_GT(clerk, 0);
    // Strictly fewer than all, so the data includes a user for whom some companies are closed.
    EXPECT_LT(clerk, count(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")));
}

TEST(DemoDatabase, VolumeAddsChainsAfterTheCompanysLast) {
    TestDatabase db;
    QSqlDatabase sql = db.sql();
    // The counts below show what the last three arguments mean: chains, lines for each chain, and
    // active contracts. The second call uses the same company to prove that it adds to the rows
    // already there.
    demo::fillVolume(sql, 9, 20, 5, 30);
    demo::fillVolume(sql, 9, 10, 2, 5);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 9 AND COD_CONS = -1")),
              30);
    // 20 chains of 5 lines and 10 chains of 2 lines make 120.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 9 AND COD_CONS > -1")),
              20 * 5 + 10 * 2);
    // The first call uses the numbers 1 to 20, so the second must go on from 21 to 30; starting
    // again at 1 would collide with existing keys.
    EXPECT_EQ(count(db, QStringLiteral("SELECT MAX(COD_CADE) FROM NM_TIVAR WHERE COD_EMPR = 9")), 30);
    // The 30 contracts of the first call and the 5 of the second add up, so neither call replaces
    // or reuses the other's.
    EXPECT_EQ(
        count(db, QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 9 AND IND_ACTI = 'A'")), 35);
}

} // namespace
