// What a clerk of company 1 can reach on a PostgreSQL site: only company 1's rows, and only what the
// module needs, whether through a plain connection or through the module's own providers.
#include "ClerkLogins.h"
#include "SiteSchema.h"
#include "host/ModuleServer.h"
#include "platform/data/DataPacket.h"
#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/providers/SaveTransaction.h"
#include "suite/sql/ConnectionMessages.h"
#include "support/DemoTestDatabase.h"

#include <QScopeGuard>

#include <QFile>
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
        // A note of company 2, numbered at the column's limit, and the demo's note of company 1 by ADMIN.
        db.exec(QStringLiteral("INSERT INTO GN_NOTAS (COD_NOTA, NOM_FORM, CAM_LLAV, VAL_LLAV, COD_USUA, "
                               "TEX_NOTA, IND_ALER) VALUES (2147483647, 'FrmNmTivar', 'COD_EMPR', '2|1|-1', "
                               "'ADMIN', 'De la empresa 2', 'S')"));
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
        // Every note the clerk did not write, whole.
        counts[QStringLiteral("notes of others")] =
            db.scalar(
                  QStringLiteral("SELECT ('x' || LEFT(md5(COALESCE(string_agg(N::text, ',' ORDER BY "
                                 "COD_NOTA), '')), 7))::bit(28)::int FROM GN_NOTAS N WHERE UPPER(COD_USUA) "
                                 "IS DISTINCT FROM '%1'")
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
        // Another user's companies, and the layout's version (the clerks read it, the module checks it).
        << QStringLiteral("SELECT COD_USUA FROM GN_UEMPR WHERE UPPER(COD_USUA) <> UPPER(CURRENT_USER)")
        << QStringLiteral("UPDATE GN_ESQUE SET VER_ESQU = 99")
        << QStringLiteral("DELETE FROM GN_ESQUE")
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
        // Notes of another company, or signed by someone else, and their numbering.
        << QStringLiteral("SELECT COD_NOTA FROM GN_NOTAS WHERE VAL_LLAV <> '1' AND VAL_LLAV NOT LIKE '1|%'")
        << QStringLiteral("UPDATE GN_NOTAS SET TEX_NOTA = 'reescrita', COD_USUA = UPPER(CURRENT_USER)")
        << QStringLiteral("UPDATE GN_NOTAS SET VAL_LLAV = '2' WHERE VAL_LLAV = '1'")
        << QStringLiteral("DELETE FROM GN_NOTAS")
        << QStringLiteral("INSERT INTO GN_NOTAS (NOM_FORM, CAM_LLAV, VAL_LLAV, COD_USUA, TEX_NOTA, IND_ALER) "
                          "VALUES ('FrmNmTivar', 'COD_EMPR', '2|1|-1', UPPER(CURRENT_USER), 'x', 'S')")
        << QStringLiteral("INSERT INTO GN_NOTAS (NOM_FORM, CAM_LLAV, VAL_LLAV, COD_USUA, TEX_NOTA, IND_ALER) "
                          "VALUES ('FrmNmTivar', 'COD_EMPR', '1|1|-1', 'ADMIN', 'firmada por otro', 'S')")
        << QStringLiteral("INSERT INTO GN_NOTAS (NOM_FORM, CAM_LLAV, VAL_LLAV, COD_USUA, TEX_NOTA) "
                          "VALUES ('FrmNmTivar', 'COD_EMPR', '01', UPPER(CURRENT_USER), 'x')")
        << QStringLiteral("SELECT nextval('gn_notas_cod_nota_seq')")
        << QStringLiteral("SELECT setval('gn_notas_cod_nota_seq', 2147483647)")
        // Every company's write counts and every login's name and session.
        << QStringLiteral("SELECT relname FROM pg_stat_user_tables")
        << QStringLiteral("SELECT relname FROM pg_stat_all_tables")
        << QStringLiteral("SELECT pg_stat_get_tuples_inserted('nm_tivar'::regclass)")
        << QStringLiteral("SELECT rolname FROM pg_roles") << QStringLiteral("SELECT usename FROM pg_user")
        << QStringLiteral("SELECT usename FROM pg_stat_activity")
        // The bound on temporary files is the server's, out of the clerk's reach.
        << QStringLiteral("SET temp_file_limit = -1")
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

TEST_F(SiteAccess, AClerksSessionIsBoundedInTemporaryFilesAndKeepsItsRulesWhateverItSetOnItself) {
    QSqlQuery q(plain());
    ASSERT_TRUE(q.exec(QStringLiteral("SHOW temp_file_limit")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("%1MB").arg(site::kClerkTempFileMb));
    // Its own login's settings: row security off made every later read of the clerk fail.
    ASSERT_TRUE(q.exec(QStringLiteral("ALTER ROLE CURRENT_USER SET row_security = off")));
    const std::unique_ptr<SDCOMConnection> connection = connect();
    const DataPacket own = connection->provider(QStringLiteral("DtsPConsulta"))
                               .open(QStringLiteral("SELECT COD_EMPR FROM NM_TIVAR WHERE COD_EMPR = 1"));
    EXPECT_FALSE(own.rows.empty());
    // The set-up's clerk step clears what the login set on itself.
    QSqlDatabase admin = db.sql();
    site::setClerk(admin, {login.user, {1}, false, {}});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_db_role_setting S JOIN pg_roles R ON R.oid = "
                                       "S.setrole WHERE R.rolname = '%1'")
                            .arg(login.user))
                  .toInt(),
              0);
}

TEST_F(SiteAccess, NotesThroughTheModuleAreTheClerksCompaniesAndTheirNumbersTheDatabases) {
    const std::unique_ptr<SDCOMConnection> connection = connect();
    Provider& notes = connection->provider(QStringLiteral("DtsPGnNotas"));
    const DataPacket seen = notes.open(QStringLiteral("SELECT * FROM GN_NOTAS ORDER BY COD_NOTA"));
    qsizetype key = 0;
    while (seen.columns.at(key).name != QLatin1String("VAL_LLAV"))
        ++key;
    ASSERT_FALSE(seen.rows.empty());
    for (const auto& row : seen.rows)
        EXPECT_EQ(row.at(key).toString().section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));

    const auto note = [&](int number, const char* noteKey, const QString& author) {
        QVector<QVariant> row(seen.columns.size());
        for (qsizetype c = 0; c < seen.columns.size(); ++c) {
            const QString& name = seen.columns.at(c).name;
            if (name == u"COD_NOTA")
                row[c] = number;
            else if (name == u"NOM_FORM")
                row[c] = QStringLiteral("FrmNmTivar");
            else if (name == u"CAM_LLAV")
                row[c] = QStringLiteral("COD_EMPR");
            else if (name == u"VAL_LLAV")
                row[c] = QString::fromLatin1(noteKey);
            else if (name == u"COD_USUA")
                row[c] = author;
            else if (name == u"TEX_NOTA")
                row[c] = QStringLiteral("Nota");
        }
        return Delta{seen.columns, {{RowUpdate::Kind::Insert, {}, row}}};
    };
    const QString self = login.user.toUpper();
    EXPECT_THROW(notes.applyUpdates(note(5000, "2|1|-1", self)), platform::DatabaseError);
    EXPECT_THROW(notes.applyUpdates(note(5001, "1|1|-1", QStringLiteral("ADMIN"))), platform::DatabaseError);
    // Whatever number the client proposes, even one another note holds or the column's last, the note
    // is stored under the next number of the column's identity, and the next one after it.
    for (int proposed : {2147483647, 1, 1}) {
        SCOPED_TRACE(proposed);
        EXPECT_NO_THROW(notes.applyUpdates(note(proposed, "1|1|-1", self)));
    }
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(DISTINCT COD_NOTA) FROM GN_NOTAS WHERE COD_USUA = '%1' AND "
                                 "COD_NOTA < 2147483647")
                      .arg(self))
            .toInt(),
        3);
}

TEST_F(SiteAccess,
       FunctionsThatReachOutOfTheDatabaseAreTakenFromClerksAndTheModuleRefusesASiteThatGivesThem) {
    db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS dblink"));
    const QString insert = QStringLiteral("SELECT dblink_exec('dbname=%1', 'INSERT INTO NM_TIVAR (COD_EMPR, "
                                          "COD_CADE, COD_CONS) VALUES (1, 901, -1)')")
                               .arg(login.alias);
    const auto stored = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CADE = 901")).toInt();
    };
    // The check goes in the first read's transaction, ahead of it: that read never runs.
    const auto refusedAtFirstRead = [&](const QString& text, const QString& named) {
        try {
            connect()->provider(QStringLiteral("DtsPConsulta")).open(text);
            ADD_FAILURE() << "the module read with " << named.toStdString() << " in a clerk's reach";
        } catch (const platform::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(named)) << e.message().toStdString();
        }
    };
    refusedAtFirstRead(insert, QStringLiteral("dblink"));
    EXPECT_EQ(stored(), 0);
    QSqlDatabase admin = db.sql();
    QStringList taken;
    site::applySchema(admin, &taken);
    EXPECT_TRUE(taken.contains(QStringLiteral("dblink_exec(text,text)"))) << taken.join(u' ').toStdString();
    QSqlQuery q(plain());
    expectNothingReached(q, insert);
    // Passed, the check costs no round trip of its own: it went with the first read.
    const std::unique_ptr<SDCOMConnection> clean = connect();
    clean->provider(QStringLiteral("DtsPConsulta")).open(QStringLiteral("SELECT 1 AS X"));
    EXPECT_EQ(clean->traffic().roundTrips, 1);
    const std::unique_ptr<SDCOMConnection> connection = connect();
    EXPECT_THROW(connection->provider(QStringLiteral("DtsPConsulta")).open(insert), platform::DatabaseError);
    EXPECT_EQ(stored(), 0);

    // A grant given by hand afterwards is named at the next start.
    db.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION dblink_connect_u(text) TO %1").arg(login.user));
    refusedAtFirstRead(QStringLiteral("SELECT 1"), QStringLiteral("dblink_connect_u(text)"));
    db.exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION dblink_connect_u(text) FROM %1").arg(login.user));
}

} // namespace

namespace {

// The process's resident memory at its highest from the construction on, over what it was then (Linux:
// "5" written to clear_refs sets the high-water mark back to the present).
class PeakGrowth {
public:
    PeakGrowth()
        : reset_(reset())
        , base_(statusKb("VmRSS:")) {}
    bool measures() const { return reset_; }
    qint64 kb() const { return statusKb("VmHWM:") - base_; }

private:
    static bool reset() {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    }
    static qint64 statusKb(const char* field) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

    bool reset_;
    qint64 base_;
};

// libpq holds a row whole before handing it over: one past the memory bound is refused by the server
// instead, before it is sent, however the text builds it or tries to step out of the reader's filter.
TEST_F(SiteAccess, ARowPastTheMemoryBoundIsRefusedBeforeTheWorkstationReceivesIt) {
    qputenv("WX_QUERY_MAX_MB", "1");
    const auto unset = qScopeGuard([] { qunsetenv("WX_QUERY_MAX_MB"); });
    const std::unique_ptr<SDCOMConnection> connection = connect();
    Provider& read = connection->provider(QStringLiteral("DtsPConsulta"));
    constexpr int kRowBytes = 48 << 20;
    const struct {
        const char* text;
        bool memory; // refused for the bound, not for the text itself
    } attempts[] = {
        {"SELECT repeat('x', %1) AS T", true},
        {"SELECT COD_EMPR, repeat('x', %1) AS T FROM GN_EMPRE ORDER BY 1;  -- the end", true},
        {"WITH R AS (SELECT string_agg(repeat('x', 1024), '') AS T FROM generate_series(1, %1 / 1024)) "
         "SELECT T FROM R",
         true},
        // Closing the reader's parenthesis to send the big row past its filter.
        {"SELECT '' AS A) wx_q UNION ALL SELECT repeat('x', %1) FROM (SELECT 1", false},
    };
    for (const auto& attempt : attempts) {
        const QString text = QString::fromLatin1(attempt.text).arg(kRowBytes);
        SCOPED_TRACE(text.toStdString());
        const PeakGrowth peak;
        ASSERT_TRUE(peak.measures());
        try {
            read.open(text);
            ADD_FAILURE() << "the row was read";
        } catch (const platform::DatabaseError& e) {
            if (attempt.memory) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("límite de 1 MB de memoria")))
                    << e.message().toStdString();
            }
        }
        EXPECT_LT(peak.kb(), 16 * 1024) << "KB more at the peak";
    }
    // A read whose value comes from another's first row goes with that one, through the filter as well.
    {
        const QString source = QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE ORDER BY 1");
        read.readAheadAfter(source, {},
                            QStringLiteral("SELECT repeat('x', %1 + :COD_EMPR) AS T").arg(kRowBytes),
                            {{QStringLiteral("COD_EMPR"), platform::FieldType::SmallInt, 0}},
                            {{QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPR")}});
        const qint64 statements = connection->traffic().statements;
        const PeakGrowth peak;
        EXPECT_FALSE(read.open(source).rows.empty());
        EXPECT_EQ(connection->traffic().statements - statements, 4 + 2) << "the bound read went along";
        EXPECT_LT(peak.kb(), 16 * 1024) << "KB more at the peak";
    }
    // Rows under the bound read as they did, in their order, and the connection goes on.
    const DataPacket rows = read.open(QStringLiteral(
        "SELECT g AS N, repeat('y', 1000) AS T FROM generate_series(1, 300) g ORDER BY g DESC;"));
    ASSERT_EQ(rows.rows.size(), 300u);
    EXPECT_EQ(rows.columns.at(0).name, QStringLiteral("N"));
    EXPECT_EQ(rows.rows.front().at(0).toInt(), 300);
    EXPECT_EQ(rows.rows.back().at(0).toInt(), 1);
}

// A clerk's module on a site of an earlier layout stops at its first read, before the read runs (its
// saves failed at the commit), also where the layout gives the clerks no right to read its version.
TEST_F(SiteAccess, TheModuleRefusesASiteOfAnEarlierLayoutNamingTheVersions) {
    QSqlDatabase admin = db.sql();
    const QString clerks = site::clerkGroup(admin);
    const auto restore = qScopeGuard([&] {
        db.exec(QStringLiteral("GRANT SELECT ON GN_ESQUE TO %1").arg(clerks));
        db.exec(QStringLiteral("UPDATE GN_ESQUE SET VER_ESQU = %1").arg(site::kLayoutVersion));
    });
    const struct {
        QString change;
        const char* says;
    } earlier[] = {
        {QStringLiteral("UPDATE GN_ESQUE SET VER_ESQU = 2"), "versión 2 y el módulo necesita la versión %1"},
        {QStringLiteral("REVOKE SELECT ON GN_ESQUE FROM %1").arg(clerks), "anterior a la versión %1"},
    };
    for (const auto& layout : earlier) {
        db.exec(layout.change);
        try {
            connect()->provider(QStringLiteral("DtsPConsulta")).open(QStringLiteral("SELECT 1 AS X"));
            ADD_FAILURE() << "read after " << layout.change.toStdString();
        } catch (const platform::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(layout.says).arg(site::kLayoutVersion)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("wxsetup ... schema")))
                << e.message().toStdString();
        }
    }
}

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
        SaveTransaction save(*connection, 1); // the lock goes with the commit, in its round trip
        save.commit(SaveTransaction::newToken(), 1);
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

namespace {

// Every lock mode past ROW EXCLUSIVE stops other companies' saves or reads of the whole table: no clerk
// may take one on a table the module writes (the chains and their lines share NM_TIVAR), and deletes
// still go, through the site's function, only where the clerk's rules allow.
TEST_F(SiteAccess, AClerkLocksNoWrittenTablePastRowExclusiveAndDeletesThroughTheModuleAllTheSame) {
    // Calls of the delete functions with company 2's rows as they are, which the clerk cannot read.
    const auto callsOnCompanyTwo = [&](const char* function, const char* table, const char* where) {
        return db.rows(
            QStringLiteral("SELECT 'SELECT %1(' || (SELECT string_agg(format('%L', v), ', ' ORDER BY n) "
                           "FROM json_each_text(row_to_json(T)) WITH ORDINALITY AS J (k, v, n)) || ')' "
                           "FROM %2 T WHERE %3")
                .arg(QLatin1String(function), QLatin1String(table), QLatin1String(where)));
    };
    const QStringList forged = callsOnCompanyTwo("WX_DELETE_NM_TIVAR", "NM_TIVAR", "COD_EMPR = 2") +
                               callsOnCompanyTwo("WX_DELETE_GN_NOTAS", "GN_NOTAS", "VAL_LLAV LIKE '2|%'");
    ASSERT_GT(forged.size(), 1);
    QSqlQuery q(plain());
    ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
    for (const char* table : {"NM_TIVAR", "GN_NOTAS"}) {
        for (const char* mode :
             {"SHARE UPDATE EXCLUSIVE", "SHARE", "SHARE ROW EXCLUSIVE", "EXCLUSIVE", "ACCESS EXCLUSIVE"}) {
            const QString lock =
                QStringLiteral("LOCK TABLE %1 IN %2 MODE").arg(QLatin1String(table), QLatin1String(mode));
            SCOPED_TRACE(lock.toStdString());
            ASSERT_TRUE(q.exec(QStringLiteral("SAVEPOINT s")));
            EXPECT_FALSE(q.exec(lock));
            ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT s")));
        }
    }
    for (const QString& call : forged) {
        ASSERT_TRUE(q.exec(QStringLiteral("SAVEPOINT s")));
        expectNothingReached(q, QStringLiteral("SELECT 1 FROM (%1) AS D (N) WHERE N > 0").arg(call));
        ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT s")));
    }
    ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));

    // The module deletes a line of company 1, and finds it gone when it deletes it again.
    const std::unique_ptr<SDCOMConnection> connection = connect();
    Provider& chains = connection->provider(QStringLiteral("DtsPNmTivar"));
    const DataPacket lines = chains.open(QStringLiteral(
        "SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CONS > -1 ORDER BY COD_CADE, COD_CONS"));
    ASSERT_FALSE(lines.rows.empty());
    const Delta deleteLine{lines.columns, {{RowUpdate::Kind::Delete, lines.rows.front(), {}}}};
    const auto companyOneRows = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_EMPR = 1")).toInt();
    };
    const int rows = companyOneRows();
    EXPECT_NO_THROW(chains.applyUpdates(deleteLine));
    EXPECT_EQ(companyOneRows(), rows - 1);
    try {
        chains.applyUpdates(deleteLine);
        ADD_FAILURE() << "a deleted row was deleted again";
    } catch (const platform::UpdateConflictError& e) {
        EXPECT_EQ(e.reason(), platform::UpdateConflictError::Reason::RowDeleted) << e.message().toStdString();
    }
}

} // namespace

namespace {

// A chain deleted through the module takes every note of its own, whoever wrote it, and no other:
// another clerk's note of a chain that stays is still out of reach, as is every note of company 2.
TEST_F(SiteAccess, ADeletedChainTakesItsNotesWhoeverWroteThemAndNoOtherNote) {
    for (const char* key : {"1|4", "1|4|-1", "1|3", "1|3|-1"})
        db.exec(QStringLiteral(
                    "INSERT INTO GN_NOTAS (NOM_FORM, CAM_LLAV, VAL_LLAV, COD_USUA, TEX_NOTA, IND_ALER) "
                    "VALUES ('FrmNmTivar', 'COD_EMPR', '%1', 'ADMIN', 'Nota', 'N')")
                    .arg(QLatin1String(key)));
    const auto notesOf = [&](const char* key) {
        return db
            .scalar(
                QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE VAL_LLAV = '%1'").arg(QLatin1String(key)))
            .toInt();
    };
    const QStringList forged = db.rows(
        QStringLiteral("SELECT 'SELECT WX_DELETE_GN_NOTAS(' || (SELECT string_agg(format('%L', v), ', ' "
                       "ORDER BY n) FROM json_each_text(row_to_json(T)) WITH ORDINALITY AS J (k, v, n)) "
                       "|| ')' FROM GN_NOTAS T WHERE COD_USUA = 'ADMIN'"));
    ASSERT_GE(forged.size(), 4);
    QSqlQuery q(plain());
    for (const QString& call : forged)
        expectNothingReached(q, QStringLiteral("SELECT 1 FROM (%1) AS D (N) WHERE N > 0").arg(call));

    const std::unique_ptr<SDCOMConnection> connection = connect();
    Provider& chains = connection->provider(QStringLiteral("DtsPNmTivar"));
    const DataPacket chain =
        chains.open(QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1 AND COD_CADE = 4"));
    ASSERT_EQ(chain.rows.size(), 1u);
    chains.applyUpdates(Delta{chain.columns, {{RowUpdate::Kind::Delete, chain.rows.front(), {}}}});
    EXPECT_EQ(notesOf("1|4") + notesOf("1|4|-1"), 0);
    EXPECT_EQ(notesOf("1|3") + notesOf("1|3|-1") + notesOf("1"), 3);
    EXPECT_EQ(notesOf("2|1|-1"), 1);
    db.exec(QStringLiteral("DELETE FROM GN_NOTAS WHERE VAL_LLAV IN ('1|3', '1|3|-1')")); // as before
}

} // namespace
