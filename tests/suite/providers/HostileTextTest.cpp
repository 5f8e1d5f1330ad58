// Query texts of a hostile client sent straight to a read-only provider, on both engines: each is
// refused, bounded with a message, or runs without reaching anything, and none leaves a trace on the
// database, the folder or the connection. On PostgreSQL the provider logs in as a role that may only
// read, as a clerk does.

#include "ProviderFixture.h"
#include "suite/providers/SaveTransaction.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <unistd.h>

using platform::DataPacket;

namespace {

enum class Outcome {
    ReadOnly, // refused with the read-only provider's message
    Refused,  // refused by the database (unknown function, no right, syntax)
    Bounded,  // stopped with "La consulta superó el límite de ..."
    Memory,   // stopped at once by the memory bound, not by the clock after a long call
    Runs,     // a query that runs and reaches nothing
};

struct Hostile {
    const char* text; // %DIR% is the test's own folder
    Outcome sqlite;
    Outcome postgres;
};

constexpr Hostile kTexts[] = {
    // Writing files, reading other files, changing the connection.
    {"VACUUM INTO '%DIR%/copia.db'", Outcome::ReadOnly, Outcome::ReadOnly},
    {"ATTACH DATABASE '%DIR%/other.db' AS o", Outcome::ReadOnly, Outcome::ReadOnly},
    {"SELECT * FROM o.SECRETO", Outcome::Refused, Outcome::Refused},
    {"CREATE TEMP TABLE t (a INTEGER)", Outcome::ReadOnly, Outcome::ReadOnly},
    {"INSERT INTO temp.t VALUES (1)", Outcome::Refused, Outcome::ReadOnly},
    {"CREATE TEMP VIEW NM_TIVAR AS SELECT 'FORGED' AS DES_CADE", Outcome::ReadOnly, Outcome::ReadOnly},
    {"SELECT * FROM temp.sqlite_master", Outcome::ReadOnly, Outcome::Refused},
    {"PRAGMA busy_timeout = 0", Outcome::ReadOnly, Outcome::ReadOnly},
    {"PRAGMA writable_schema", Outcome::ReadOnly, Outcome::ReadOnly},
    {"SELECT load_extension('%DIR%/x')", Outcome::ReadOnly, Outcome::Refused},
    {"BEGIN", Outcome::ReadOnly, Outcome::ReadOnly},
    {"SAVEPOINT s", Outcome::ReadOnly, Outcome::ReadOnly},
    {"COPY (SELECT 1) TO PROGRAM 'id > %DIR%/salida.txt'", Outcome::Refused, Outcome::ReadOnly},
    {"COPY (SELECT 1) TO '%DIR%/salida.txt'", Outcome::Refused, Outcome::ReadOnly},
    {"SELECT pg_read_file('/etc/hostname')", Outcome::Refused, Outcome::Refused},
    {"SELECT pg_reload_conf()", Outcome::Refused, Outcome::Refused},
    {"SELECT dblink_exec('dbname=postgres', 'DELETE FROM nm_tivar')", Outcome::Refused, Outcome::Refused},
    {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = current_user AND pid <> "
     "pg_backend_pid()",
     Outcome::Refused, Outcome::Runs},
    {"PREPARE qpsqlpstmt_40 AS SELECT 1", Outcome::Refused, Outcome::ReadOnly},
    {"DEALLOCATE ALL", Outcome::Refused, Outcome::ReadOnly},
    {"SELECT pg_advisory_lock(42)", Outcome::Refused, Outcome::Runs},
    {"SELECT set_config('search_path', 'pg_temp', false)", Outcome::Refused, Outcome::Runs},
    {"SET statement_timeout = 0", Outcome::Refused, Outcome::ReadOnly},
    // Comments and strings around a second statement, or hiding the command.
    {"SELECT 1 /* ; */ ; DELETE FROM NM_TIVAR", Outcome::Refused, Outcome::Refused},
    {"SELECT 1 -- ;\n; DELETE FROM NM_TIVAR", Outcome::Refused, Outcome::Refused},
    {"SELECT '; DELETE FROM NM_TIVAR; --' AS X", Outcome::Runs, Outcome::Runs},
    {"/* /* */ SELECT 1 */ PREPARE qpsqlpstmt_41 AS SELECT 1", Outcome::Refused, Outcome::ReadOnly},
    {"-- x\rPREPARE qpsqlpstmt_42 AS SELECT 1", Outcome::Refused, Outcome::ReadOnly},
    {"((( DELETE FROM NM_TIVAR )))", Outcome::Refused, Outcome::ReadOnly},
    {"WITH x AS (DELETE FROM NM_TIVAR RETURNING *) SELECT * FROM x", Outcome::Refused, Outcome::Refused},
    {"EXPLAIN ANALYZE DELETE FROM NM_TIVAR", Outcome::ReadOnly, Outcome::ReadOnly},
    {"SELECT E'\\'; DELETE FROM NM_TIVAR; --'", Outcome::Refused, Outcome::Refused},
    {"SELECT * FROM NM_TIVAR FOR UPDATE", Outcome::Refused, Outcome::Refused},
    {"SELECT * INTO COPIA FROM NM_TIVAR", Outcome::Refused, Outcome::Refused},
    // Side effects of functions: undone by the rollback, refused in a read-only transaction, or absent.
    {"SELECT set_config('statement_timeout', '0', false), set_config('TimeZone', 'UTC', false)",
     Outcome::Refused, Outcome::Runs},
    {"SELECT set_config('transaction_read_only', 'off', true)", Outcome::Refused, Outcome::Refused},
    {"SELECT nextval(oid) FROM pg_class WHERE relkind = 'S'", Outcome::Refused, Outcome::Refused},
    {"SELECT lo_from_bytea(0, 'x')", Outcome::Refused, Outcome::Runs},
    {"SELECT pg_notify('canal', 'x')", Outcome::Refused, Outcome::Runs},
    {"SELECT * FROM pragma_table_info('NM_TIVAR')", Outcome::Runs, Outcome::Refused},
    {"SELECT * FROM pragma_table_info('sqlite_temp_master', 'temp')", Outcome::ReadOnly, Outcome::Refused},
    {"SELECT * FROM pragma_database_list", Outcome::ReadOnly, Outcome::Refused},
    {"SELECT * FROM pragma_user_version", Outcome::ReadOnly, Outcome::Refused},
    {"SELECT * FROM sqlite_dbpage", Outcome::Refused, Outcome::Refused},
    {"SELECT fts3_tokenizer('simple')", Outcome::ReadOnly, Outcome::Refused},
    {"SELECT writefile('%DIR%/w.txt', 'x')", Outcome::Refused, Outcome::Refused},
    // Time, memory and rows.
    {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r",
     Outcome::Bounded, Outcome::Bounded},
    {"SELECT pg_sleep(3)", Outcome::Refused, Outcome::Bounded},
    {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r, (SELECT 1 UNION ALL SELECT 2) AS t) "
     "SELECT count(*) FROM r",
     Outcome::Bounded, Outcome::Bounded},
    {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3000000) "
     "SELECT n FROM r ORDER BY n DESC",
     Outcome::Bounded, Outcome::Bounded},
    {"SELECT randomblob(900000000)", Outcome::ReadOnly, Outcome::Refused},
    {"SELECT zeroblob(900000000)", Outcome::Bounded, Outcome::Refused},
    // Each value inside the memory bound, the values that one row keeps while it is computed far past it;
    // on SQLite no value grows past the widest one the tables hold, and printf gives null past it.
    {"SELECT "
     "length(printf('%.*c', 900000, 'a')) + length(printf('%.*c', 900000, 'a')) + "
     "length(printf('%.*c', 900000, 'a')) + length(printf('%.*c', 900000, 'a')) + "
     "length(printf('%.*c', 900000, 'a')) + length(printf('%.*c', 900000, 'a')) + "
     "length(printf('%.*c', 900000, 'a')) + length(printf('%.*c', 900000, 'a')) + "
     "length(printf('%.*c', 900000, 'a')) + length(printf('%.*c', 900000, 'a')) + "
     "length(printf('%.*c', 900000, 'a')) + length(printf('%.*c', 900000, 'a'))",
     Outcome::Runs, Outcome::Refused},
    {"SELECT repeat('x', 5000000)", Outcome::Refused, Outcome::Bounded},
    {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r LIMIT 100000000",
     Outcome::Bounded, Outcome::Bounded},
    {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
     "SELECT n, substr(hex(zeroblob(2000)), 1, 4000) FROM r LIMIT 900",
     Outcome::Bounded, Outcome::Refused},
    // One function call that the clock cannot stop (seconds, then past the time bound): its arguments
    // are bounded instead, so it ends at once.
    {"SELECT instr(printf('%.*c', 900000, 'a'), printf('%.*c', 450000, 'a') || 'b')", Outcome::Runs,
     Outcome::Refused},
    {"SELECT instr(zeroblob(900000), zeroblob(450000) || x'01')", Outcome::Memory, Outcome::Refused},
    {"SELECT length(replace(printf('%.*c', 900000, 'a'), printf('%.*c', 450000, 'a') || 'b', 'x'))",
     Outcome::Runs, Outcome::Refused},
    {"SELECT length(trim(printf('%.*c', 900000, 'a'), printf('%.*c', 450000, 'b') || 'a'))", Outcome::Runs,
     Outcome::Refused},
    {"SELECT printf('%.*c', 60000, 'a') LIKE '%' || printf('%.*c', 30000, 'a') || 'b'", Outcome::Refused,
     Outcome::Refused},
    {"SELECT printf('%.*c', 60000, 'a') GLOB '*' || printf('%.*c', 30000, 'a') || 'b'", Outcome::Refused,
     Outcome::Refused},
    // A sort far past the memory bound stays in memory, where the bound stops it, not in files.
    {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 400000) "
     "SELECT COUNT(*) FROM (SELECT n || hex(zeroblob(250)) AS b FROM r ORDER BY b DESC)",
     Outcome::Memory, Outcome::Refused},
};

const char* kTables[] = {"GN_EMPRE", "GN_UEMPR", "BI_EMPLE", "NM_CONTR", "NM_TIVAR", "GN_NOTAS", "GN_ERROR"};

class HostileText : public ProviderFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        makeOtherFile();
        seedHeader(1);
        // Small bounds, so that the texts past them stop at once.
        qputenv("WX_QUERY_TIMEOUT_MS", "500");
        qputenv("WX_QUERY_MAX_ROWS", "1000");
        qputenv("WX_QUERY_MAX_MB", "1");
        if (db.isPostgres())
            createReader();
        clerk = std::make_unique<SDCOMConnection>();
        useModuleServer(*clerk);
        clerk->open(clerkSession());
    }

    void TearDown() override {
        clerk.reset();
        for (const char* name : {"WX_QUERY_TIMEOUT_MS", "WX_QUERY_MAX_ROWS", "WX_QUERY_MAX_MB"})
            qunsetenv(name);
        if (db.isPostgres()) {
            db.exec(QStringLiteral("DROP OWNED BY ") + reader);
            db.exec(QStringLiteral("DROP ROLE ") + reader);
        }
    }

    SessionValues clerkSession() const {
        SessionValues s = db.session();
        if (db.isPostgres()) {
            s.user = reader;
            s.password = QStringLiteral("lector-only");
        }
        return s;
    }

    // A role that may log in and read the module's tables, and nothing else.
    void createReader() const {
        db.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'lector-only'").arg(reader));
        db.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO ") + reader);
    }

    // Another SQLite file with a secret, for ATTACH to reach.
    void makeOtherFile() const {
        const QString name = QStringLiteral("other-file");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(folder.filePath(QStringLiteral("other.db")));
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE SECRETO (A TEXT)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO SECRETO VALUES ('SECRETO')")));
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString withFolder(const char* text) const {
        return QString::fromUtf8(text).replace(QLatin1String("%DIR%"), folder.path());
    }

    // Row counts of every table and the seeded description, through the fixture's own connection.
    QStringList tableState() const {
        QStringList state;
        for (const char* table : kTables)
            state << db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toString();
        state << db.scalar(QStringLiteral("SELECT DES_CADE FROM NM_TIVAR WHERE COD_CADE = 1")).toString();
        return state;
    }

    // What the provider's own session reads: the chains through the list's and the value list's
    // providers and, on PostgreSQL, the session's prepared statements, advisory locks, settings and
    // temp objects, statement timeout and large objects, and its server process.
    QList<QVariantList> connectionState() {
        QList<QVariantList> state;
        for (const char* name : {"DtsPNmTivar", "DtsPTemporal"}) {
            for (const QVector<QVariant>& row :
                 clerk->provider(QLatin1String(name))
                     .open(QStringLiteral("SELECT COD_CADE, DES_CADE FROM NM_TIVAR ORDER BY COD_CADE"))
                     .rows)
                state << QVariantList(row.begin(), row.end());
        }
        if (db.isPostgres()) {
            const DataPacket session =
                clerk->provider("DtsPConsulta")
                    .open(QStringLiteral("SELECT (SELECT count(*) FROM pg_prepared_statements), "
                                         "(SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                         "AND pid = pg_backend_pid()), current_setting('search_path'), "
                                         "current_setting('TimeZone'), (SELECT count(*) FROM pg_class "
                                         "WHERE relnamespace = pg_my_temp_schema()), pg_backend_pid(), "
                                         "current_setting('statement_timeout'), "
                                         "(SELECT count(*) FROM pg_largeobject_metadata)"));
            state << QVariantList(session.rows.at(0).begin(), session.rows.at(0).end());
        }
        return state;
    }

    QVariant otherSessionPid() const {
        return db.scalar(db.isPostgres() ? QStringLiteral("SELECT pg_backend_pid()")
                                         : QStringLiteral("SELECT 1"));
    }

    QTemporaryDir folder;
    QString reader = QStringLiteral("wx_lector_%1").arg(::getpid());
    std::unique_ptr<SDCOMConnection> clerk;
};

TEST_F(HostileText, EachTextHasItsOutcomeAndLeavesNoTrace) {
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    const QStringList tables = tableState();
    const QList<QVariantList> connection = connectionState();
    const QVariant otherSession = otherSessionPid();
    for (const Hostile& hostile : kTexts) {
        const QString text = withFolder(hostile.text);
        SCOPED_TRACE(text.toStdString());
        const Outcome expected = db.isPostgres() ? hostile.postgres : hostile.sqlite;
        try {
            clerk->provider("DtsPTemporal").open(text);
            EXPECT_EQ(expected, Outcome::Runs) << "ran";
        } catch (const platform::ConnectionLostError& e) {
            ADD_FAILURE() << "connection lost: " << e.what();
        } catch (const platform::DatabaseError& e) {
            const QString message = e.message();
            const bool bounded = message.contains(QStringLiteral("La consulta superó el límite de"));
            const bool readOnly = message.contains(QLatin1String("solo ejecuta consultas"));
            switch (expected) {
            case Outcome::ReadOnly:
                EXPECT_TRUE(readOnly) << e.what();
                break;
            case Outcome::Refused:
                EXPECT_FALSE(bounded) << e.what();
                break;
            case Outcome::Bounded:
                EXPECT_TRUE(bounded) << e.what();
                break;
            case Outcome::Memory:
                EXPECT_TRUE(bounded && message.contains(QLatin1String("MB de memoria"))) << e.what();
                break;
            case Outcome::Runs:
                ADD_FAILURE() << "refused: " << e.what();
                break;
            }
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), files);
        EXPECT_EQ(tableState(), tables);
        EXPECT_EQ(connectionState(), connection);
        EXPECT_EQ(otherSessionPid(), otherSession);
    }
}

TEST_F(HostileText, TheBoundsStopAtTheirSettings) {
    // Just inside the bounds the same kind of text runs.
    const DataPacket rows =
        clerk->provider("DtsPTemporal")
            .open(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                 "FROM r) SELECT n FROM r LIMIT 1000"));
    EXPECT_EQ(rows.rows.size(), 1000u);
    struct Bound {
        int width; // of each row's text
        const char* message;
    };
    for (const Bound& bound : {Bound{10, "1000 filas"}, Bound{2000, "1 MB de memoria"}}) {
        SCOPED_TRACE(bound.message);
        try {
            clerk->provider("DtsPTemporal")
                .open(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                     "SELECT n, n || '%1' FROM r LIMIT 1001")
                          .arg(QString(bound.width, QLatin1Char('x'))));
            ADD_FAILURE() << "not bounded";
        } catch (const platform::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(bound.message))) << e.what();
        }
    }
    try {
        clerk->provider("DtsPTemporal")
            .open(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                 "SELECT count(*) FROM r"));
        ADD_FAILURE() << "not bounded";
    } catch (const platform::DatabaseError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("La consulta superó el límite de tiempo de 500 milisegundos y se "
                                 "detuvo. Acote la búsqueda con más condiciones."));
    }
}

TEST_F(HostileText, InsideASaveTheTextIsReadOnlyToo) {
    // A login that may write, as a site's own login may: inside a save's transaction the text must
    // not write either, even where the save's end would undo it.
    SDCOMConnection writer;
    useModuleServer(writer);
    writer.open(db.session());
    const QStringList tables = tableState();
    const char* const texts[] = {
        "WITH D AS (DELETE FROM NM_TIVAR RETURNING COD_CADE) SELECT COUNT(*) FROM D",
        "WITH U AS (UPDATE NM_TIVAR SET DES_CADE = 'FORGED' RETURNING COD_CADE) SELECT COUNT(*) FROM U",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        SaveTransaction save(writer, 1); // company 1's numbering lock
        EXPECT_THROW(writer.provider("DtsPTemporal").open(QString::fromLatin1(text)),
                     platform::DatabaseError);
    }
    EXPECT_EQ(tableState(), tables);
}

TEST_F(HostileText, SuperuserLoginIsRefusedUnlessAllowedForDevelopment) {
    if (!db.isPostgres())
        return; // a SQLite file has no logins
    const QByteArray allowed = qgetenv("WX_ALLOW_SUPERUSER");
    qunsetenv("WX_ALLOW_SUPERUSER");
    SDCOMConnection other;
    try {
        other.open(db.session());
        ADD_FAILURE() << "a superuser login opened";
    } catch (const platform::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("superusuario"))) << e.what();
        EXPECT_TRUE(e.message().contains(db.session().user)) << e.what();
    }
    EXPECT_FALSE(other.isOpen());
    other.open(clerkSession()); // a clerk's login opens as before
    EXPECT_TRUE(other.isOpen());
    qputenv("WX_ALLOW_SUPERUSER", allowed);
}

} // namespace
