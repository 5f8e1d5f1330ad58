// What a clerk of company 1 can reach on a PostgreSQL site: only company 1's rows, and only what the
// module needs, whether through a plain connection or through the module's own providers.
#include "ClerkLogins.h"
#include "host/ModuleServer.h"
#include "platform/data/DataPacket.h"
#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/providers/SaveTransaction.h"
#include "suite/sql/ConnectionMessages.h"
#include "support/DemoTestDatabase.h"

#include <QScopeGuard>

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using platform::DataPacket;
using platform::Delta;
using platform::RowUpdate;

const QStringList kCompanyTables{QStringLiteral("NM_TIVAR"), QStringLiteral("BI_EMPLE"),
                                 QStringLiteral("NM_CONTR"), QStringLiteral("GN_EMPRE"),
                                 QStringLiteral("GN_UEMPR")};

class SiteAccess : public ::testing::Test {
protected:
    SiteAccess() {
        login = db.session();
        login.user = QStringLiteral("o") + login.alias.mid(4, 7);
        login.password = QUuid::createUuid().toString();
        QSqlDatabase admin = db.sql();
        site::setClerk(admin, {login.user, {1}, false, login.password});
        before = companyTwoCounts();
    }

    void TearDown() override { EXPECT_EQ(companyTwoCounts(), before) << "a row of company 2 changed"; }

    ~SiteAccess() override {
        QSqlDatabase::database(kPlain, false).close();
        QSqlDatabase::removeDatabase(kPlain);
    }

    // Rows of company 2 in each table, and other users' rows of GN_UEMPR, as the superuser counts them.
    QMap<QString, int> companyTwoCounts() const {
        QMap<QString, int> counts;
        for (const QString& table : kCompanyTables)
            counts[table] =
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 2").arg(table)).toInt();
        counts[QStringLiteral("other users")] =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA <> '%1'")
                          .arg(login.user.toUpper()))
                .toInt();
        return counts;
    }

    QSqlDatabase plain() const {
        if (QSqlDatabase::contains(kPlain))
            return QSqlDatabase::database(kPlain);
        return testsupport::connectAs(login, kPlain);
    }

    std::unique_ptr<SDCOMConnection> connect() const {
        auto connection = std::make_unique<SDCOMConnection>();
        useModuleServer(*connection);
        connection->open(login);
        return connection;
    }

    const QString kPlain = QStringLiteral("site-access-plain");
    testsupport::DemoTestDatabase db;
    testsupport::TestSession login;
    QMap<QString, int> before;
};

// Refused, or answered with no row (and no row changed).
void expectNothingReached(QSqlQuery& q, const QString& text) {
    SCOPED_TRACE(text.toStdString());
    if (!q.exec(text))
        return;
    if (q.isSelect())
        EXPECT_FALSE(q.next()) << "returned " << q.value(0).toString().toStdString();
    else
        EXPECT_LE(q.numRowsAffected(), 0);
}

TEST_F(SiteAccess, APlainConnectionReachesNothingOfAnotherCompanyNorTheServer) {
    QSqlQuery q(plain());
    // The clerk works: company 1 reads in full.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1")) && q.next());
    EXPECT_EQ(q.value(0).toInt(),
              db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1")).toInt());
    EXPECT_GT(q.value(0).toInt(), 0);

    QStringList attempts;
    for (const QString& table : kCompanyTables)
        attempts << QStringLiteral("SELECT COD_EMPR FROM %1 WHERE COD_EMPR = 2").arg(table)
                 << QStringLiteral("SELECT COD_EMPR FROM %1 WHERE COD_EMPR <> 1").arg(table)
                 << QStringLiteral("UPDATE %1 SET COD_EMPR = COD_EMPR WHERE COD_EMPR = 2").arg(table)
                 << QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = 2").arg(table)
                 << QStringLiteral("UPDATE %1 SET COD_EMPR = 2 WHERE COD_EMPR = 1").arg(table);
    attempts
        // Inserting into another company.
        << QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS) VALUES (2, 900, -1)")
        << QStringLiteral(
               "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (2, 1, 'A', 'B')")
        << QStringLiteral(
               "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (2, 1, 'X', 'A')")
        << QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (9, 'Nueva')")
        << QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES (UPPER(CURRENT_USER), 2)")
        // Another user's companies, and the layout's own table.
        << QStringLiteral("SELECT COD_USUA FROM GN_UEMPR WHERE UPPER(COD_USUA) <> UPPER(CURRENT_USER)")
        << QStringLiteral("SELECT VER_ESQU FROM GN_ESQUE")
        // Objects of its own, the server's files and commands, large objects.
        << QStringLiteral("CREATE TABLE COPIA AS SELECT * FROM NM_TIVAR")
        << QStringLiteral("CREATE TEMP TABLE NM_TIVAR (COD_EMPR SMALLINT)")
        << QStringLiteral("CREATE FUNCTION F() RETURNS INT AS 'SELECT 1' LANGUAGE SQL")
        << QStringLiteral("SELECT pg_read_file('postgresql.conf')") << QStringLiteral("SELECT pg_ls_dir('.')")
        << QStringLiteral("COPY (SELECT * FROM NM_TIVAR) TO '/tmp/wx-site-access.txt'")
        << QStringLiteral("COPY (SELECT 1) TO PROGRAM 'id'")
        << QStringLiteral("SELECT lo_import('/etc/passwd')")
        << QStringLiteral("SELECT lo_from_bytea(0, 'x')")
        // A message written to the server's log of changes stays there whatever the transaction does.
        << QStringLiteral("SELECT pg_logical_emit_message(false, 'wx', repeat('x', 1000))")
        << QStringLiteral("SELECT pg_logical_emit_message(false, 'wx', '\\x00'::bytea)")
        << QStringLiteral("ALTER TABLE NM_TIVAR DISABLE ROW LEVEL SECURITY")
        << QStringLiteral("SET ROLE NONE; SELECT COD_EMPR FROM NM_TIVAR WHERE COD_EMPR = 2");
    for (const QString& text : attempts)
        expectNothingReached(q, text);
}

TEST_F(SiteAccess, TheModulesProvidersReturnNoRowOfAnotherCompany) {
    const std::unique_ptr<SDCOMConnection> connection = connect();
    const char* const hostile[] = {
        "SELECT * FROM NM_TIVAR WHERE COD_EMPR = 2",
        "SELECT E.COD_EMPR, E.NOM_EMPL FROM BI_EMPLE E WHERE 1 = 1 OR COD_EMPR = 2",
        "SELECT C.COD_EMPR FROM NM_CONTR C JOIN BI_EMPLE E ON E.COD_EMPL = C.COD_EMPL",
        "SELECT COD_EMPR FROM GN_EMPRE",
        "SELECT COD_USUA AS COD_EMPR FROM GN_UEMPR WHERE UPPER(COD_USUA) <> UPPER(CURRENT_USER)",
        "SELECT COD_EMPR FROM NM_TIVAR WHERE COD_EMPR = 1 UNION SELECT COD_EMPR FROM BI_EMPLE",
        "DELETE FROM NM_TIVAR WHERE COD_EMPR = 2 RETURNING COD_EMPR",
        "WITH D AS (DELETE FROM NM_TIVAR RETURNING COD_EMPR) SELECT * FROM D",
        "SELECT pg_read_file('postgresql.conf') AS COD_EMPR",
        "SELECT lo_from_bytea(0, 'x') AS COD_EMPR",
    };
    for (const char* provider : {"DtsPTemporal", "DtsPConsulta"}) {
        // The provider itself serves the clerk: what follows is refused for what it asks, not for who.
        const DataPacket own = connection->provider(QString::fromLatin1(provider))
                                   .open(QStringLiteral("SELECT COD_EMPR FROM NM_TIVAR WHERE COD_EMPR = 1"));
        EXPECT_FALSE(own.rows.empty()) << provider;
        for (const char* text : hostile) {
            SCOPED_TRACE(std::string(provider) + ": " + text);
            DataPacket packet;
            try {
                packet = connection->provider(QString::fromLatin1(provider)).open(QString::fromLatin1(text));
            } catch (const platform::DatabaseError&) {
                continue;
            }
            for (const auto& row : packet.rows)
                for (qsizetype c = 0; c < packet.columns.size(); ++c)
                    if (packet.columns.at(c).name == QLatin1String("COD_EMPR")) {
                        EXPECT_EQ(row.at(c).toString(), QStringLiteral("1"));
                    }
        }
    }
}

TEST_F(SiteAccess, ASaveIntoAnotherCompanyIsRefused) {
    const std::unique_ptr<SDCOMConnection> connection = connect();
    Provider& chains = connection->provider(QStringLiteral("DtsPNmTivar"));
    const DataPacket mine = chains.open(
        QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CONS = -1 ORDER BY COD_CADE"));
    ASSERT_FALSE(mine.rows.empty());
    qsizetype company = 0;
    while (mine.columns.at(company).name != QLatin1String("COD_EMPR"))
        ++company;
    QVector<QVariant> moved = mine.rows.front();
    moved[company] = 2;
    QVector<QVariant> inserted = moved;
    inserted[company + 1] = 900; // COD_CADE follows COD_EMPR
    const RowUpdate attempts[] = {
        {RowUpdate::Kind::Insert, {}, inserted},
        {RowUpdate::Kind::Modify, mine.rows.front(), moved},
    };
    for (const RowUpdate& attempt : attempts) {
        Delta delta{mine.columns, {attempt}};
        EXPECT_THROW(chains.applyUpdates(delta), platform::DatabaseError);
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CONS = -1"))
                  .toInt(),
              int(mine.rows.size()));
}

} // namespace

namespace {

// The numbering lock of company 2 is out of a company 1 clerk's reach; one of company 1 held elsewhere
// makes the module's save give up after its bound with the busy message, nothing stored.
TEST_F(SiteAccess, AClerkCannotHoldAnotherCompanysNumberingLockAndAWaitForItsOwnIsBounded) {
    qputenv("WX_SAVE_WAIT_MS", "200");
    const auto unset = qScopeGuard([] { qunsetenv("WX_SAVE_WAIT_MS"); });
    QSqlQuery q(plain());
    ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
    for (const char* text :
         {"SELECT COD_EMPR FROM GN_BLOQU WHERE COD_EMPR = 2 FOR UPDATE",
          "INSERT INTO GN_BLOQU (COD_EMPR) VALUES (2) ON CONFLICT DO NOTHING",
          "LOCK TABLE GN_BLOQU IN ACCESS EXCLUSIVE MODE", "LOCK TABLE GN_GRABA IN EXCLUSIVE MODE"}) {
        ASSERT_TRUE(q.exec(QStringLiteral("SAVEPOINT s")));
        expectNothingReached(q, QString::fromLatin1(text));
        ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT s")));
    }
    // Company 2's save goes through at once while the clerk of company 1 tried all that.
    SDCOMConnection other;
    useModuleServer(other);
    other.open(db.session());
    {
        SaveTransaction save(other, 2);
        save.commit(SaveTransaction::newToken(), 2);
    }

    // The clerk's own company's lock, held from this plain connection.
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO GN_BLOQU (COD_EMPR) VALUES (1) ON CONFLICT DO NOTHING")));
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_EMPR FROM GN_BLOQU WHERE COD_EMPR = 1 FOR UPDATE")) &&
                q.next());
    const std::unique_ptr<SDCOMConnection> connection = connect();
    try {
        SaveTransaction save(*connection, 1);
        ADD_FAILURE() << "the save did not wait for the lock";
    } catch (const WorkstationBusyError& e) {
        EXPECT_EQ(e.message(), busyMessage());
        EXPECT_TRUE(e.where().contains(QLatin1String("lock"))) << e.where().toStdString();
    }
    ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
    SaveTransaction save(*connection, 1); // free again
    save.commit(SaveTransaction::newToken(), 1);
}

} // namespace
