// The set-up command on both engines: the layout and its version, the earlier layout brought up to
// date with its data, clerks given and refused companies, and clear refusals that change nothing.
#include "SiteSchema.h"
#include "DemoDatabase.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using testsupport::TestDatabase;

// Runs the built wxsetup program as a child process against throwaway databases, then reads those
// databases directly to see what the run really did. Each test pairs the exit code and the printed
// sentence kept here with a before-and-after comparison: layoutOf for structure, rowCounts for
// data. The upgrade checks call site::applySchema in the test's own process instead, on databases
// first set back by hand to an older version. The Clerk fixture adds a second login, whose
// companies are checked both in the table and, on PostgreSQL, through its own connection.
struct SetupRun {
    // The program's exit code, or -1 when waiting for it failed; the tests expect only 0 and 2 to
    // 5, so -1 cannot pass for an expected refusal.
    int code;
    QString output; // standard output and error together
};

// Connects as the database's own session unless another is given in as, which is borrowed only for
// the call. Whether --alias is passed still depends on db, so as must describe the same engine.
SetupRun setup(const TestDatabase& db, const QStringList& step, const QString& clerkPassword = {},
               const testsupport::TestSession* as = nullptr) {
    const testsupport::TestSession& s = as ? *as : db.session();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment, never as an argument; the refusal test expects a
    // password on the command line to be turned down.
    env.insert(QStringLiteral("WX_PASSWORD"), s.password);
    // Without a clerk password the variable is removed, not just left unset here, because the
    // child starts from a copy of this process's environment and could inherit one. The case of a
    // new clerk without a password depends on its absence.
    if (clerkPassword.isEmpty())
        env.remove(QStringLiteral("WX_CLERK_PASSWORD"));
    else
        env.insert(QStringLiteral("WX_CLERK_PASSWORD"), clerkPassword);
    QProcess p;
    p.setProcessEnvironment(env);
    // Both streams end up in one text, so a check that some word is not printed covers standard
    // error too.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--protocol"), s.protocol, QStringLiteral("--server"), s.server};
    args << QStringLiteral("--user") << s.user;
    if (db.isPostgres())
        args << QStringLiteral("--alias") << s.alias;
    // WX_BUILD_DIR has to be set for the test run, since the program's path is built from it. The
    // connection options come first and the step with its own arguments after them.
    p.start(qEnvironmentVariable("WX_BUILD_DIR") + QStringLiteral("/bin/wxsetup"), args + step);
    // Closing the child's input means that a read from it would meet end of file instead of
    // waiting for someone to type.
    p.closeWriteChannel();
    // Also false when the program could not be started, so a wrong build folder shows up here as
    // the -1 result and not only a run longer than a minute.
    if (!p.waitForFinished(60000))
        return {-1, QStringLiteral("wxsetup did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Each row comes back as one string with its columns joined by "|", which is the form the expected
// lists below are written in.
QStringList rowsOf(const TestDatabase& db, const QString& query) {
    return db.rows(query);
}

// Tables, columns, keys and, on PostgreSQL, owners, grants and policies, with the database's own name
// taken out of role names so two databases compare.
QStringList layoutOf(const TestDatabase& db) {
    QStringList layout;
    if (!db.isPostgres()) {
        // This compares the stored text of the CREATE statements, so on SQLite two tables with the
        // same columns but different wording count as different layouts.
        layout = rowsOf(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    } else {
        // Every query is ordered because the lists are compared position by position. Forced row
        // security and functions are not among these queries; the upgrade test asks for them
        // separately.
        for (const char* query :
             {"SELECT table_name, column_name, data_type, is_nullable FROM information_schema.columns "
              "WHERE table_schema = 'public' ORDER BY 1, 2",
              "SELECT indexdef FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1",
              "SELECT tablename, tableowner, rowsecurity FROM pg_tables WHERE schemaname = 'public' ORDER BY "
              "1",
              "SELECT grantee, table_name, privilege_type FROM information_schema.role_table_grants "
              "WHERE table_schema = 'public' ORDER BY 1, 2, 3",
              "SELECT tablename, policyname, roles::text, cmd, qual, with_check FROM pg_policies ORDER BY 1, "
              "2"})
            layout += rowsOf(db, QString::fromLatin1(query));
    }
    // A role named after the database, such as its alias followed by "_clerks", becomes
    // "DB_clerks", so owners and grants match between databases.
    layout.replaceInStrings(db.session().alias, QStringLiteral("DB"));
    return layout;
}

// Counts show rows added or removed, not values changed inside a row. The map is keyed by table
// name, so a failed comparison tells which table moved.
QMap<QString, int> rowCounts(const TestDatabase& db) {
    QMap<QString, int> counts;
    for (const char* table :
         {"GN_EMPRE", "GN_UEMPR", "BI_EMPLE", "NM_CONTR", "NM_TIVAR", "GN_NOTAS", "GN_ERROR"})
        counts[QLatin1String(table)] =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    return counts;
}

// The layout of the freshly made database is the yardstick for all that follows. A database of
// version 1 is upgraded and compared with it, then the fresh one is taken back to version 2 and
// later to version 3, and upgraded each time. applySchema is expected to return the version it
// started from: 1, 2 and 3.
TEST(SiteSchema, AnEmptyDatabaseAndOneOfTheEarlierLayoutEndTheSameAndASecondRunChangesNothing) {
    TestDatabase fresh(false);
    SetupRun first = setup(fresh, {QStringLiteral("schema")});
    ASSERT_EQ(first.code, 0) << first.output.toStdString();
    // A database that wxsetup has never touched counts as version 0.
    EXPECT_TRUE(
        first.output.contains(QStringLiteral("versión %1 (estaba en la 0)").arg(site::kLayoutVersion)))
        << first.output.toStdString();
    const QStringList layout = layoutOf(fresh);
    SetupRun second = setup(fresh, {QStringLiteral("schema")});
    ASSERT_EQ(second.code, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("no se cambió nada"))) << second.output.toStdString();
    EXPECT_EQ(layoutOf(fresh), layout);

    TestDatabase earlier(false); // made by the schema file alone, as sites were before versions
    QSqlDatabase sql = earlier.sql();
    for (const QString& statement : demo::schemaStatements(sql))
        earlier.exec(statement);
    demo::fillDemo(sql);
    // Counted after the demo data goes in and before the upgrade, so the later comparison shows
    // that the upgrade neither lost nor added rows in these tables.
    const QMap<QString, int> counts = rowCounts(earlier);
    EXPECT_EQ(site::applySchema(sql), 1);
    EXPECT_EQ(site::layoutVersion(sql), site::kLayoutVersion);
    EXPECT_EQ(layoutOf(earlier), layout);
    EXPECT_EQ(rowCounts(earlier), counts);

    // A site of version 2 has no table of save tokens nor of numbering locks: the upgrade adds them
    // with their access rules.
    fresh.exec(QStringLiteral("DROP TABLE GN_GRABA"));
    if (fresh.isPostgres())
        fresh.exec(QStringLiteral("DROP TABLE GN_BLOQU"));
    // Dropping the tables is not enough: the recorded version must go back as well, because it is
    // where the upgrade finds its starting point.
    fresh.exec(QStringLiteral("UPDATE GN_ESQUE SET VER_ESQU = 2"));
    QSqlDatabase second2 = fresh.sql();
    EXPECT_EQ(site::applySchema(second2), 2);
    EXPECT_EQ(layoutOf(fresh), layout);

    // A site of version 3 keeps no numbers beside its tokens. (SQLite writes an added column into the
    // table's text differently from a table made with it.)
    fresh.exec(QStringLiteral("ALTER TABLE GN_GRABA DROP COLUMN NUM_GRAB"));
    // As before, the recorded version goes back together with the structure, so that the next
    // applySchema starts from 3.
    fresh.exec(QStringLiteral("UPDATE GN_ESQUE SET VER_ESQU = 3"));
    // Nor do its clerks delete through the site's functions: they hold DELETE and UPDATE on the tables.
    if (fresh.isPostgres()) {
        // Quoted because PostgreSQL folds unquoted names to lower case, while the role keeps the
        // alias exactly as written.
        const QString clerks = QStringLiteral("\"%1_clerks\"").arg(fresh.session().alias);
        // Undoes, for both tables, what the upgrade from version 3 has to bring: the delete
        // function, the policy, forced row security and the withdrawn DELETE right. A right left
        // behind would appear among the grants that layoutOf lists.
        for (const char* table : {"NM_TIVAR", "GN_NOTAS"}) {
            fresh.exec(QStringLiteral("DROP FUNCTION WX_DELETE_%1").arg(QLatin1String(table)));
            fresh.exec(
                QStringLiteral("DROP POLICY WX_FOR_THE_SESSIONS_CLERK ON %1").arg(QLatin1String(table)));
            fresh.exec(
                QStringLiteral("ALTER TABLE %1 NO FORCE ROW LEVEL SECURITY").arg(QLatin1String(table)));
            fresh.exec(QStringLiteral("GRANT DELETE ON %1 TO %2").arg(QLatin1String(table), clerks));
        }
        fresh.exec(QStringLiteral("GRANT UPDATE ON NM_TIVAR TO %1").arg(clerks));
    }
    // Its record panel's notes carry the header's employee column after the chain's key.
    const auto note = [&](const char* formName, const char* key) {
        // Numbers each note one above the highest so far, so ordering by COD_NOTA later gives the
        // notes back in the order they were inserted.
        fresh.exec(QStringLiteral("INSERT INTO GN_NOTAS (COD_NOTA, NOM_FORM, CAM_LLAV, VAL_LLAV, TEX_NOTA) "
                                  "VALUES ((SELECT COALESCE(MAX(COD_NOTA), 0) + 1 FROM GN_NOTAS), '%1', "
                                  "'COD_EMPR', '%2', 'x')")
                       .arg(QLatin1String(formName), QLatin1String(key)));
    };
    // Four parts: the last is the employee column, so the upgrade should leave "1|4|-1".
    note("FrmNmTivar", "1|4|-1|-1");
    // The fourth part is empty here but still there, so the trailing bar has to go too, leaving
    // "12|40|-1".
    note("FrmNmTivar", "12|40|-1|");
    // Only two parts, so there is no employee to cut and the key must stay whole.
    note("FrmNmTivar", "1|4");
    // Five parts is not the old shape either; cutting it would lose part of a key that means
    // something else.
    note("FrmNmTivar", "1|4|-1|2|3");
    // Same key as the first note but on another form, which the upgrade must not touch.
    note("OtraForma", "1|4|-1|-1");
    EXPECT_EQ(site::applySchema(second2), 3);
    // The first "|" in each expected string separates the form from its key; the others belong to
    // the key itself.
    EXPECT_EQ(rowsOf(fresh, QStringLiteral("SELECT NOM_FORM, VAL_LLAV FROM GN_NOTAS ORDER BY COD_NOTA")),
              QStringList({QStringLiteral("FrmNmTivar|1|4|-1"), QStringLiteral("FrmNmTivar|12|40|-1"),
                           QStringLiteral("FrmNmTivar|1|4"), QStringLiteral("FrmNmTivar|1|4|-1|2|3"),
                           QStringLiteral("OtraForma|1|4|-1|-1")}));
    // COUNT over a column skips nulls, so 0 means that no token was given a number by the upgrade.
    EXPECT_EQ(fresh.scalar(QStringLiteral("SELECT COUNT(NUM_GRAB) FROM GN_GRABA")).toInt(), 0);
    if (fresh.isPostgres()) {
        EXPECT_EQ(layoutOf(fresh), layout);
        // Functions are not part of layoutOf, so they are counted here: one for each of the two
        // tables, and prosecdef requires that they run with their owner's rights. The names are in
        // lower case because they were created unquoted.
        EXPECT_EQ(fresh
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_proc WHERE proname LIKE 'wx_delete_%' "
                                             "AND prosecdef"))
                      .toInt(),
                  2);
        // pg_tables only tells whether row security is on, not whether it is forced on the table's
        // owner too, so layoutOf would miss a table left at NO FORCE.
        EXPECT_EQ(fresh
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname IN ('nm_tivar', "
                                             "'gn_notas') AND relforcerowsecurity"))
                      .toInt(),
                  2);
    }
}

TEST(SiteSchema, DemoGivesItsCompaniesToTheLoginUserAndRefusesAFilledDatabase) {
    TestDatabase db(false);
    SetupRun demo = setup(db, {QStringLiteral("demo")});
    ASSERT_EQ(demo.code, 0) << demo.output.toStdString();
    // GN_UEMPR holds user names in capitals, whatever the case of the login.
    const QString user = db.session().user.toUpper();
    // Nobody but the login that ran it: no sample user keeps a company on a site.
    EXPECT_EQ(
        rowsOf(db, QStringLiteral("SELECT COD_USUA, COD_EMPR FROM GN_UEMPR ORDER BY 1, 2")),
        (QStringList{user + QStringLiteral("|1"), user + QStringLiteral("|2"), user + QStringLiteral("|3")}));
    EXPECT_TRUE(demo.output.contains(user + QStringLiteral(" recibió las empresas 1, 2 y 3")))
        << demo.output.toStdString();
    EXPECT_FALSE(demo.output.contains(QStringLiteral("ADMIN"))) << demo.output.toStdString();
    const QMap<QString, int> counts = rowCounts(db);
    // The second run must stop at the companies already there, with code 5 and not a single row
    // added.
    SetupRun again = setup(db, {QStringLiteral("demo")});
    EXPECT_EQ(again.code, 5);
    EXPECT_TRUE(again.output.contains(QStringLiteral("ya tiene empresas"))) << again.output.toStdString();
    EXPECT_EQ(rowCounts(db), counts);
}

// Gives each test a database with the demo companies and a session for a clerk login that wxsetup
// has not set up yet. The tests decide whether to create it.
class Clerk : public ::testing::Test {
protected:
    Clerk() {
        QSqlDatabase sql = db.sql();
        site::fillDemo(sql, {});
        // Copied from the database's own session so that server, protocol and alias stay the same;
        // only the user and the password differ.
        clerk = db.session();
        // PostgreSQL roles belong to the whole server, not to one database, so the name is taken
        // from this database's alias to keep it apart from other tests' clerks. An alias
        // "abcd1234567" would give "c1234567"; the leading letter keeps the name from starting
        // with a digit.
        clerk.user = QStringLiteral("c") + clerk.alias.mid(4, 7);
        clerk.password = QUuid::createUuid().toString();
    }

    QStringList companiesOf(const QString& user) const {
        return rowsOf(db, QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = '%1' ORDER BY 1")
                              .arg(user.toUpper()));
    }

    // The companies the clerk's own login sees (PostgreSQL).
    QStringList seenByClerk() const {
        QStringList seen;
        {
            // The inner block makes the connection and its query go out of scope before
            // removeDatabase, which Qt requires; otherwise it warns that the connection is still
            // in use.
            QSqlDatabase c = testsupport::connectAs(clerk, QStringLiteral("clerk-login"));
            QSqlQuery q(c);
            // There is no filter by company on purpose: the server's row policies alone decide
            // what comes back. A company appears only if it has rows in NM_TIVAR.
            q.exec(QStringLiteral("SELECT DISTINCT COD_EMPR FROM NM_TIVAR ORDER BY 1"));
            while (q.next())
                seen << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("clerk-login"));
        return seen;
    }

    TestDatabase db{false};
    testsupport::TestSession clerk;
};

// The steps share one database and each starts where the one before ended: 1, 2, 3 becomes 1, 3,
// stays so twice, then 1, then none, then 2. Reordering or removing a step changes what the next
// one must report.
TEST_F(Clerk, IsLeftWithExactlyTheCompaniesAskedForAndToldWhatItHadAndWhatChanged) {
    // A login the demo's sample data once gave every company, as sites set up earlier have.
    db.exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', 1), ('%1', 2), ('%1', 3)")
                .arg(clerk.user.toUpper()));
    // The second element is an empty place for the user name, which the loop fills in. A list by
    // itself replaces what the clerk had; followed by --revoke it is taken away from it.
    const auto companies = [](const char* list) {
        return QStringList{QStringLiteral("clerk"), QString(), QStringLiteral("--companies"),
                           QString::fromLatin1(list)};
    };
    struct Step {
        const char* name;
        QStringList args;
        // The companies the clerk must hold once the step is done, in ascending order like the
        // query that reads them.
        QStringList after;
        QStringList says;
        QStringList neverSays;
    };
    const QString one = QStringLiteral("1"), three = QStringLiteral("3");
    const Step steps[] = {
        {"given fewer than it had",
         companies("1,3"),
         {one, three},
         {QStringLiteral("tenía las empresas 1, 2 y 3."), QStringLiteral("Retirada: la empresa 2."),
          QStringLiteral("Ahora tiene las empresas 1 y 3.")},
         {QStringLiteral("Asignada")}},
        {"the same again", companies("1,3"), {one, three}, {QStringLiteral("No cambió nada")}, {}},
        {"a company it does not have taken away",
         companies("2") << QStringLiteral("--revoke"),
         {one, three},
         {QStringLiteral("No cambió nada")},
         {QStringLiteral("Retirada")}},
        {"one taken away",
         companies("3") << QStringLiteral("--revoke"),
         {one},
         {QStringLiteral("Retirada: la empresa 3."), QStringLiteral("Ahora tiene la empresa 1.")},
         {}},
        {"the last one taken away",
         companies("1") << QStringLiteral("--revoke"),
         {},
         {QStringLiteral("Ahora no tiene ninguna empresa.")},
         {QStringLiteral("Ahora tiene ninguna")}},
        {"given one again",
         companies("2"),
         {QStringLiteral("2")},
         {QStringLiteral("no tenía ninguna empresa."), QStringLiteral("Asignada: la empresa 2.")},
         {QStringLiteral(": tenía ninguna")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QStringList args = step.args;
        args[1] = clerk.user;
        const SetupRun run = setup(db, args, clerk.password);
        ASSERT_EQ(run.code, 0) << run.output.toStdString();
        EXPECT_EQ(companiesOf(clerk.user), step.after);
        // Beyond the rows in the table, this logs in as the clerk to see that the policies really
        // let through those companies and no others.
        if (db.isPostgres()) {
            EXPECT_EQ(seenByClerk(), step.after);
        }
        for (const QString& text : step.says)
            EXPECT_TRUE(run.output.contains(text)) << run.output.toStdString();
        // Besides the step's own forbidden words, the server's notices must not reach the
        // administrator, whether it writes them in English or in Spanish.
        for (const QString& text :
             step.neverSays + QStringList{QStringLiteral("NOTICE"), QStringLiteral("AVISO")})
            EXPECT_FALSE(run.output.contains(text)) << run.output.toStdString();
    }
}

// An administrator who names the wrong file is told so in a sentence; the file stays as it was.
TEST(SiteSchema, AFileThatIsNoSqliteDatabaseIsRefusedAndLeftAlone) {
    TestDatabase db(false);
    if (db.isPostgres())
        return; // a file is SQLite's
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notas.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("Esto no es una base de datos, solo un texto bastante largo para la cabecera.\n"));
    file.close();
    // Read back only after the file is closed, so the bytes are those on disk and not still in a
    // buffer.
    const QByteArray before = [&] {
        QFile f(text);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Two wrong paths, a text file and a folder, each tried with three steps: six runs, all
    // expected to end in the same sentence.
    for (const QString& path : {text, dir.path()})
        for (const QStringList& step :
             {QStringList{QStringLiteral("schema")}, QStringList{QStringLiteral("demo")},
              QStringList{QStringLiteral("clerk"), QStringLiteral("ana"), QStringLiteral("--companies"),
                          QStringLiteral("1")}}) {
            testsupport::TestSession there = db.session();
            // On SQLite the server of a session is the path of the database file.
            there.server = path;
            const SetupRun run = setup(db, step, {}, &there);
            EXPECT_EQ(run.code, 3) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QStringLiteral("no es una base de datos SQLite")))
                << run.output.toStdString();
            // The statement that failed must not be shown in place of, or beside, the sentence.
            EXPECT_FALSE(run.output.contains(QStringLiteral("CREATE TABLE"))) << run.output.toStdString();
        }
    QFile after(text);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST(SiteSchema, HelpIsInSpanishAndChangesNothing) {
    TestDatabase db(false);
    const SetupRun run = setup(db, {QStringLiteral("--help")});
    EXPECT_EQ(run.code, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("-h, --help"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Muestra esta ayuda"))) << run.output.toStdString();
    // These are words from Qt's own command line help, which would appear if its built-in texts
    // were printed untranslated.
    for (const char* english : {"Displays", "help-all", "Options:", "Arguments:"})
        EXPECT_FALSE(run.output.contains(QLatin1String(english))) << run.output.toStdString();
    QSqlDatabase sql = db.sql();
    // Version 0 means the layout was not created by asking for help.
    EXPECT_EQ(site::layoutVersion(sql), 0);
}

TEST(SiteSchema, ADatabaseNameTooLongForTheSitesRolesIsRefused) {
    TestDatabase db(false);
    if (!db.isPostgres())
        return; // roles are PostgreSQL's
    // 57 bytes: "_clerks" would be cut at the server's 63, and "_owner" and "_clerks" end the same.
    const QString name = QStringLiteral("wx") + QString(52, QLatin1Char('n')) + db.session().alias.right(3);
    // The name is 2 + 52 + 3 = 57 bytes, which PostgreSQL accepts for a database. With "_owner" it
    // makes 63 and still fits, but with "_clerks" it makes 64, one byte too many.
    db.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    testsupport::TestSession there = db.session();
    there.alias = name;
    const SetupRun run = setup(db, {QStringLiteral("schema")}, {}, &there);
    // Roles and databases outlive the test's own database, so this one is dropped before any
    // check. The program has ended by then, and no connection of its own holds the database.
    db.exec(QStringLiteral("DROP DATABASE %1").arg(name));
    EXPECT_EQ(run.code, 5) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("es demasiado largo (57 bytes)")))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("NOTICE"))) << run.output.toStdString();
    // Here %1 is the placeholder and only the final % is a wildcard, so this finds roles whose
    // names begin with the long name: none may have been created before the refusal.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname LIKE '%1%'").arg(name)).toInt(),
        0);
}

TEST_F(Clerk, RefusalsAreSentencesAndChangeNothing) {
    // Sets the clerk up first, because some PostgreSQL cases below log in as it. It must succeed,
    // or those cases would fail for the wrong reason.
    ASSERT_EQ(setup(db,
                    {QStringLiteral("clerk"), clerk.user, QStringLiteral("--companies"), QStringLiteral("1")},
                    clerk.password)
                  .code,
              0);
    testsupport::TestSession noServer = db.session();
    // Both point to something that is not there: a local port where no server is expected, or a
    // file beside the real one with a name that does not exist.
    noServer.server =
        db.isPostgres() ? QStringLiteral("127.0.0.1:1") : noServer.server + QStringLiteral(".none");
    struct Case {
        const char* name;
        QStringList step;
        // Null stands for the database's own session. The others point to locals or to the
        // fixture, which outlive the loop.
        const testsupport::TestSession* as;
        // The cases show how the codes are shared out: 2 for a wrong command line, 3 when the
        // database cannot be opened, 4 when the login lacks the rights, and 5 when the request
        // itself is refused.
        int code;
        QString says;
    };
    const QStringList newClerk{QStringLiteral("clerk"), QStringLiteral("nuevo"),
                               QStringLiteral("--companies")};
    std::vector<Case> cases{
        {"unknown company", newClerk + QStringList{QStringLiteral("1,9")}, nullptr, 5,
         QStringLiteral("La empresa 9 no existe")},
        {"password on the command line",
         newClerk + QStringList{QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("x")},
         nullptr, 2, QStringLiteral("no se escribe en la línea de órdenes")},
        {"bad name",
         {QStringLiteral("clerk"), QStringLiteral("x;DROP"), QStringLiteral("--companies"),
          QStringLiteral("1")},
         nullptr,
         5,
         QStringLiteral("no sirve como usuario")},
        {"name PostgreSQL keeps",
         {QStringLiteral("clerk"), QStringLiteral("pg_ana"), QStringLiteral("--companies"),
          QStringLiteral("1")},
         nullptr,
         5,
         QStringLiteral("PostgreSQL reserva")},
        {"name PostgreSQL keeps, in capitals",
         {QStringLiteral("clerk"), QStringLiteral("PUBLIC"), QStringLiteral("--companies"),
          QStringLiteral("1")},
         nullptr,
         5,
         QStringLiteral("PostgreSQL reserva")},
        {"no companies",
         {QStringLiteral("clerk"), QStringLiteral("nuevo")},
         nullptr,
         5,
         QStringLiteral("Indique las empresas")},
        {"no server", newClerk + QStringList{QStringLiteral("1")}, &noServer, 3,
         db.isPostgres() ? QStringLiteral("No se pudo conectar")
                         : QStringLiteral("No existe la base de datos")},
    };
    testsupport::TestSession noFolder = db.session();
    noFolder.server = QStringLiteral("/no-such-folder/wendax.db");
    if (!db.isPostgres())
        cases.push_back({"file in a folder that is not there",
                         {QStringLiteral("schema")},
                         &noFolder,
                         3,
                         QStringLiteral("revise que su carpeta exista")});
    // These depend on roles and their passwords, which a SQLite file does not have. The last two
    // run as the clerk, an ordinary role that may neither create roles nor change the schema.
    if (db.isPostgres()) {
        cases.push_back({"new clerk without a password", newClerk + QStringList{QStringLiteral("1")}, nullptr,
                         5, QStringLiteral("Falta la contraseña")});
        cases.push_back({"a clerk setting roles up", newClerk + QStringList{QStringLiteral("1")}, &clerk, 4,
                         QStringLiteral("no puede crear roles")});
        cases.push_back({"a clerk changing the schema",
                         {QStringLiteral("schema")},
                         &clerk,
                         4,
                         QStringLiteral("no es superusuario")});
    }
    const QString roles = QStringLiteral("SELECT COUNT(*) FROM pg_roles");
    // The starting point is taken after the clerk was set up, so its role and its company are part
    // of what must stay the same.
    const QMap<QString, int> counts = rowCounts(db);
    const QStringList layout = layoutOf(db);
    const int rolesBefore = db.isPostgres() ? db.scalar(roles).toInt() : 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No clerk password is passed in any case, so a wrong company or name must be reported
        // ahead of the missing password on PostgreSQL.
        const SetupRun run = setup(db, c.step, {}, c.as);
        EXPECT_EQ(run.code, c.code) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(c.says)) << run.output.toStdString();
        // SCRAM begins the password verifier that PostgreSQL stores, so seeing it would mean that
        // a statement carrying one was printed.
        EXPECT_FALSE(run.output.contains(QStringLiteral("SCRAM"))) << run.output.toStdString();
        // The engine's own English words go to the details, never into the sentence.
        for (const char* english : {"connection", "unable"})
            EXPECT_FALSE(run.output.section(u'\n', 0, 0).contains(QLatin1String(english)))
                << run.output.toStdString();
        EXPECT_EQ(rowCounts(db), counts);
    }
    // With a password a reserved name would reach the server, whose refusal quoted the statement with
    // the password's verifier.
    const SetupRun reserved = setup(db,
                                    {QStringLiteral("clerk"), QStringLiteral("pg_ana"),
                                     QStringLiteral("--companies"), QStringLiteral("1")},
                                    QStringLiteral("Secreta-123"));
    EXPECT_EQ(reserved.code, 5) << reserved.output.toStdString();
    EXPECT_FALSE(reserved.output.contains(QStringLiteral("SCRAM"))) << reserved.output.toStdString();
    // Checked once after all the runs, including the one with a password, so a change made by any
    // of them shows here.
    EXPECT_EQ(layoutOf(db), layout);
    if (db.isPostgres()) {
        EXPECT_EQ(db.scalar(roles).toInt(), rolesBefore);
    }
}

TEST_F(Clerk, AnExistingRoleWithRightsOfItsOwnDoesNotBecomeAClerk) {
    if (!db.isPostgres())
        return; // a SQLite file has no roles
    // A role that holds the site owner's rights (the owner's own name, on a database with a short
    // name, is one) would log in as the tables' owner, past every policy.
    const QString heir = QStringLiteral("h") + clerk.alias.mid(4, 7);
    QSqlDatabase sql = db.sql();
    // Asked of the site's own code, so the test follows the owner's name however it is built.
    const QString owner = site::ownerRole(sql);
    // Created without login so that the check at the end can tell whether wxsetup turned it into a
    // role that can log in.
    db.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(heir));
    db.exec(QStringLiteral("GRANT %1 TO %2").arg(owner, heir));
    const QMap<QString, int> counts = rowCounts(db);
    const SetupRun run =
        setup(db, {QStringLiteral("clerk"), heir, QStringLiteral("--companies"), QStringLiteral("1")},
              clerk.password);
    EXPECT_EQ(run.code, 5) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("permisos propios"))) << run.output.toStdString();
    EXPECT_EQ(rowCounts(db), counts);
    // Still unable to log in: the refusal has to come before the role is altered, not after.
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(heir))
                     .toBool());
    // Dropping the database would not remove a role, so it is dropped by hand. The checks above
    // are EXPECT and not ASSERT, so a failed one still lets the test get here.
    db.exec(QStringLiteral("DROP ROLE ") + heir);
}

} // namespace
