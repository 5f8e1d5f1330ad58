#include "SiteSchema.h"

#include "DemoDatabase.h"
#include "SqlSteps.h"
#include "suite/sql/PgOutreach.h"
#include "suite/sql/SiteLayout.h"

#include <QSqlQuery>

namespace site {

static_assert(kLayoutVersion == kSiteLayoutVersion, "the module opens the layout that the set-up makes");

namespace {

using sqlsteps::exec;
using sqlsteps::isPostgres;
using sqlsteps::quoted;
using sqlsteps::scalar;

const QString kLayoutTable = QStringLiteral("GN_ESQUE");

bool hasTable(const QSqlDatabase& db, const QString& table) {
    return db.tables().contains(table, Qt::CaseInsensitive);
}

// The company condition of every policy: the companies that GN_UEMPR gives to the logged-in role,
// compared without case as the company selector compares user codes. As an array the sub-query runs
// once per query, before any row, and the query's own company condition is checked first; written as
// "IN (SELECT ...)" it was probed for every row and cost a clerk's value list about 30 %.
const QString kGivenCompanies = QStringLiteral("COD_EMPR = ANY (ARRAY(SELECT U.COD_EMPR FROM GN_UEMPR U "
                                               "WHERE UPPER(U.COD_USUA) = UPPER(CURRENT_USER)))");

const char* const kOwnedTables[] = {"GN_EMPRE", "GN_UEMPR", "BI_EMPLE", "NM_CONTR",
                                    "NM_TIVAR", "GN_NOTAS", "GN_ERROR", "GN_ESQUE"};

void createRoleIfMissing(QSqlDatabase& db, const QString& role) {
    if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"), {role}).toInt() == 0)
        exec(db, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quoted(db, role)));
}

// Every login may write messages of any size into the server's log of changes, outside any
// transaction: a clerk's read-only lookup could fill the server's disk and every standby's. Its
// overloads differ between server versions, so they are taken from the catalogue.
void revokeLogMessages(QSqlDatabase& db) {
    const QVariant revoke =
        scalar(db, QStringLiteral(
                       "SELECT 'REVOKE EXECUTE ON FUNCTION ' || string_agg(oid::regprocedure::text, ', ') || "
                       "' FROM PUBLIC' FROM pg_proc WHERE proname = 'pg_logical_emit_message'"));
    if (!revoke.isNull())
        exec(db, revoke.toString());
}

// Version 2 on PostgreSQL: the owner and clerk roles, what the clerks may do, and the policies.
void grantSiteAccess(QSqlDatabase& db) {
    const QString owner = quoted(db, ownerRole(db));
    const QString clerks = quoted(db, clerkGroup(db));
    const QString database = quoted(db, scalar(db, QStringLiteral("SELECT current_database()")).toString());
    createRoleIfMissing(db, ownerRole(db));
    createRoleIfMissing(db, clerkGroup(db));
    const QStringList statements{
        // No one else connects, makes temporary tables or creates objects; the clerks connect.
        QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(database),
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, clerks),
        QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1, %2").arg(owner, clerks),
        QStringLiteral("GRANT SELECT ON GN_EMPRE, GN_UEMPR, BI_EMPLE, NM_CONTR, GN_ERROR TO %1").arg(clerks),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON NM_TIVAR, GN_NOTAS TO %1").arg(clerks),
        QStringLiteral("GRANT USAGE ON SEQUENCE gn_notas_cod_nota_seq TO %1").arg(clerks),
        // Large objects are the one store that every login may write by default.
        QStringLiteral(
            "REVOKE EXECUTE ON FUNCTION lo_creat(integer), lo_create(oid), lo_from_bytea(oid, bytea), "
            "lo_import(text), lo_import(text, oid) FROM PUBLIC"),
        QStringLiteral("ALTER TABLE GN_UEMPR ENABLE ROW LEVEL SECURITY"),
        QStringLiteral("CREATE POLICY WX_OWN_ROWS ON GN_UEMPR FOR SELECT TO %1 "
                       "USING (UPPER(COD_USUA) = UPPER(CURRENT_USER))")
            .arg(clerks),
        QStringLiteral("ALTER TABLE NM_TIVAR ENABLE ROW LEVEL SECURITY"),
        QStringLiteral(
            "CREATE POLICY WX_GIVEN_COMPANIES ON NM_TIVAR FOR ALL TO %1 USING (%2) WITH CHECK (%2)")
            .arg(clerks, kGivenCompanies),
    };
    for (const QString& table :
         {QStringLiteral("GN_EMPRE"), QStringLiteral("BI_EMPLE"), QStringLiteral("NM_CONTR")}) {
        exec(db, QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table));
        exec(db, QStringLiteral("CREATE POLICY WX_GIVEN_COMPANIES ON %1 FOR SELECT TO %2 USING (%3)")
                     .arg(table, clerks, kGivenCompanies));
    }
    for (const QString& statement : statements)
        exec(db, statement);
    revokeLogMessages(db);
    for (const char* table : kOwnedTables)
        exec(db, QStringLiteral("ALTER TABLE %1 OWNER TO %2").arg(QLatin1String(table), owner));
}

// A note belongs to the company its key starts with (the chain window keys its notes by COD_EMPR
// first). Compared as text, so "01" or " 1" is nobody's company rather than company 1.
const QString kNotesOfGivenCompanies = QStringLiteral(
    "CAM_LLAV = 'COD_EMPR' AND split_part(VAL_LLAV, '|', 1) = ANY (ARRAY(SELECT U.COD_EMPR::text "
    "FROM GN_UEMPR U WHERE UPPER(U.COD_USUA) = UPPER(CURRENT_USER)))");
const QString kOwnNote = QStringLiteral("UPPER(COD_USUA) = UPPER(CURRENT_USER)");

// Notes: a clerk reads the notes of their companies and writes only notes of their own there (an
// unsigned note is signed with the login that wrote it). The number is the identity's, whatever the
// client sent, so a note numbered at the column's limit or ahead of the others holds nobody up; the
// clerks neither send it in an update nor draw numbers.
void fenceNotes(QSqlDatabase& db, const QString& owner, const QString& clerks) {
    const QString mine = kNotesOfGivenCompanies + QStringLiteral(" AND ") + kOwnNote;
    // A site whose recorded version is older than its objects (set back by hand) takes the step again.
    for (const char* policy :
         {"WX_GIVEN_COMPANIES", "WX_OWN_NOTES_ADDED", "WX_OWN_NOTES_CHANGED", "WX_OWN_NOTES_DELETED"})
        exec(db, QStringLiteral("DROP POLICY IF EXISTS %1 ON GN_NOTAS").arg(QLatin1String(policy)));
    exec(db, QStringLiteral("DROP TRIGGER IF EXISTS WX_NOTE_NUMBER ON GN_NOTAS"));
    const QStringList statements{
        QStringLiteral("ALTER TABLE GN_NOTAS ENABLE ROW LEVEL SECURITY"),
        QStringLiteral("CREATE POLICY WX_GIVEN_COMPANIES ON GN_NOTAS FOR SELECT TO %1 USING (%2)")
            .arg(clerks, kNotesOfGivenCompanies),
        QStringLiteral("CREATE POLICY WX_OWN_NOTES_ADDED ON GN_NOTAS FOR INSERT TO %1 WITH CHECK (%2)")
            .arg(clerks, mine),
        QStringLiteral("CREATE POLICY WX_OWN_NOTES_CHANGED ON GN_NOTAS FOR UPDATE TO %1 USING (%2) "
                       "WITH CHECK (%2)")
            .arg(clerks, mine),
        QStringLiteral("CREATE POLICY WX_OWN_NOTES_DELETED ON GN_NOTAS FOR DELETE TO %1 USING (%2)")
            .arg(clerks, mine),
        QStringLiteral("REVOKE UPDATE ON GN_NOTAS FROM %1").arg(clerks),
        QStringLiteral("GRANT UPDATE (NOM_FORM, CAM_LLAV, VAL_LLAV, COD_USUA, FEC_NOTA, TEX_NOTA, IND_ALER) "
                       "ON GN_NOTAS TO %1")
            .arg(clerks),
        QStringLiteral("REVOKE ALL ON SEQUENCE gn_notas_cod_nota_seq FROM %1").arg(clerks),
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION wx_number_note() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            "SET search_path = pg_catalog, public AS "
            "'BEGIN NEW.cod_nota := nextval(''public.gn_notas_cod_nota_seq''); "
            "IF COALESCE(TRIM(NEW.cod_usua), '''') = '''' THEN "
            "NEW.cod_usua := LEFT(UPPER(SESSION_USER), 8); END IF; RETURN NEW; END'"),
        QStringLiteral("REVOKE EXECUTE ON FUNCTION wx_number_note() FROM PUBLIC"),
        QStringLiteral("ALTER FUNCTION wx_number_note() OWNER TO %1").arg(owner),
        QStringLiteral("CREATE TRIGGER WX_NOTE_NUMBER BEFORE INSERT ON GN_NOTAS FOR EACH ROW "
                       "EXECUTE FUNCTION wx_number_note()"),
        // Past the largest number any note already has, which rows stored by hand may hold.
        QStringLiteral("SELECT setval('gn_notas_cod_nota_seq', GREATEST(COALESCE(MAX(COD_NOTA), 0), "
                       "(SELECT last_value FROM gn_notas_cod_nota_seq)), true) FROM GN_NOTAS"),
    };
    for (const QString& statement : statements)
        exec(db, statement);
}

// What every login may read of the server by default: each table's write counts (every company's
// activity) and every login's name and sessions.
void hideServerActivity(QSqlDatabase& db) {
    exec(db,
         QStringLiteral(
             "REVOKE SELECT ON pg_catalog.pg_roles, pg_catalog.pg_user, pg_catalog.pg_auth_members, "
             "pg_catalog.pg_stat_activity, pg_catalog.pg_stat_all_tables, pg_catalog.pg_stat_user_tables, "
             "pg_catalog.pg_stat_xact_all_tables, pg_catalog.pg_stat_xact_user_tables, "
             "pg_catalog.pg_statio_all_tables, pg_catalog.pg_statio_user_tables, "
             "pg_catalog.pg_stat_all_indexes, pg_catalog.pg_stat_user_indexes, "
             "pg_catalog.pg_statio_all_indexes, pg_catalog.pg_statio_user_indexes FROM PUBLIC"));
    // The functions under those views: one table's, one database's or one session's figures each.
    const QVariant revoke =
        scalar(db, QStringLiteral(
                       "SELECT 'REVOKE EXECUTE ON FUNCTION ' || string_agg(oid::regprocedure::text, ', ') "
                       "|| ' FROM PUBLIC' FROM pg_proc WHERE pronamespace = 'pg_catalog'::regnamespace "
                       "AND proname LIKE 'pg\\_stat\\_get\\_%' AND pronargs = 1 AND proargtypes[0] IN "
                       "('oid'::regtype, 'int4'::regtype)"));
    if (!revoke.isNull())
        exec(db, revoke.toString());
}

// Version 3 on PostgreSQL: what the clerks could still reach past their companies or the bounds.
void closeClerkLeaks(QSqlDatabase& db) {
    const QString owner = quoted(db, ownerRole(db));
    const QString clerks = quoted(db, clerkGroup(db));
    const QString database = quoted(db, scalar(db, QStringLiteral("SELECT current_database()")).toString());
    fenceNotes(db, owner, clerks);
    hideServerActivity(db);
    // A read-only query may sort or hash into temporary files: bounded as the result's memory is.
    exec(
        db,
        QStringLiteral("ALTER DATABASE %1 SET temp_file_limit = '%2MB'").arg(database).arg(kClerkTempFileMb));
}

// Version 3: the table of save tokens, which a site made before it lacks, readable and writable by the
// clerks for their own companies only; on PostgreSQL also the server ends a clerk's transaction left
// idle and probes a link gone silent, so that no workstation's network holds a lock for long.
void addSaveIdentity(QSqlDatabase& db) {
    const bool postgres = isPostgres(db);
    const QString clerks = postgres ? quoted(db, clerkGroup(db)) : QString();
    const QString owner = postgres ? quoted(db, ownerRole(db)) : QString();
    // Each table with what the clerks may do in it (taking a row lock needs UPDATE: granted on the
    // column only, it gives no LOCK TABLE).
    const std::pair<QString, QString> tables[] = {
        {QStringLiteral("GN_GRABA"), QStringLiteral("SELECT, INSERT")},
        {QStringLiteral("GN_BLOQU"), QStringLiteral("SELECT, INSERT, UPDATE (COD_EMPR)")},
    };
    for (const auto& [table, granted] : tables) {
        if (!hasTable(db, table))
            for (const QString& statement : demo::schemaStatements(db))
                if (statement.contains(QStringLiteral("CREATE TABLE ") + table + QLatin1Char(' ')))
                    exec(db, statement);
        if (!postgres || !hasTable(db, table) ||
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_policies WHERE tablename = ?"),
                   {table.toLower()})
                    .toInt() > 0)
            continue;
        exec(db, QStringLiteral("GRANT %1 ON %2 TO %3").arg(granted, table, clerks));
        exec(db, QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table));
        exec(db,
             QStringLiteral("CREATE POLICY WX_GIVEN_COMPANIES ON %1 FOR ALL TO %2 USING (%3) WITH CHECK (%3)")
                 .arg(table, clerks, kGivenCompanies));
        exec(db, QStringLiteral("ALTER TABLE %1 OWNER TO %2").arg(table, owner));
    }
    if (!postgres)
        return;
    const QString database = quoted(db, scalar(db, QStringLiteral("SELECT current_database()")).toString());
    for (const QString& setting :
         {QStringLiteral("idle_in_transaction_session_timeout = '15s'"),
          QStringLiteral("tcp_keepalives_idle = 10"), QStringLiteral("tcp_keepalives_interval = 5"),
          QStringLiteral("tcp_keepalives_count = 3"), QStringLiteral("tcp_user_timeout = 25000")})
        exec(db, QStringLiteral("ALTER DATABASE %1 SET %2").arg(database, setting));
}

bool hasColumn(QSqlDatabase& db, const QString& table, const QString& column) {
    const QString query =
        isPostgres(db)
            ? QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                             "current_schema() AND table_name = LOWER(?) AND column_name = LOWER(?)")
            : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE UPPER(name) = UPPER(?)");
    return scalar(db, query, {table, column}).toInt() > 0;
}

// The policies' conditions for the owner acting for a clerk (in the site's functions): the login is
// the session's user.
QString forSessionUser(QString condition) {
    return condition.replace(QStringLiteral("CURRENT_USER"), QStringLiteral("SESSION_USER"));
}

// Every lock mode past ROW EXCLUSIVE (which stops other writers or readers of the whole table) needs the
// table-level UPDATE, DELETE or TRUNCATE privilege. The clerks keep UPDATE on the columns only, and
// delete through a function of the owner's, under the same rules applied to the owner for the session's
// login; nothing else runs as the owner.
void closeTableLocks(QSqlDatabase& db) {
    const QString owner = quoted(db, ownerRole(db));
    const QString clerks = quoted(db, clerkGroup(db));
    const struct {
        QString table;
        QString updatable; // columns the clerks may update; empty: as they are
        QString rows;      // the rows a clerk may delete
    } tables[] = {
        {QStringLiteral("NM_TIVAR"),
         QStringLiteral("COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, EJE_CUTA, ACT_USUA, "
                        "ACT_HORA, ACT_ESTA"),
         kGivenCompanies},
        {QStringLiteral("GN_NOTAS"), QString(), kNotesOfGivenCompanies + QStringLiteral(" AND ") + kOwnNote},
    };
    for (const auto& t : tables) {
        const QString function = QStringLiteral("WX_DELETE_") + t.table;
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_proc WHERE proname = LOWER(?)"), {function})
                .toInt() == 0)
            for (const QString& statement : demo::schemaStatements(db))
                if (statement.contains(QStringLiteral("CREATE FUNCTION ") + function + QLatin1Char('(')))
                    exec(db, statement);
        QStringList statements{
            QStringLiteral("ALTER FUNCTION %1 SECURITY DEFINER").arg(function),
            QStringLiteral("ALTER FUNCTION %1 OWNER TO %2").arg(function, owner),
            QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(function),
            QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(function, clerks),
            QStringLiteral("REVOKE DELETE, TRUNCATE ON %1 FROM %2").arg(t.table, clerks),
            QStringLiteral("ALTER TABLE %1 FORCE ROW LEVEL SECURITY").arg(t.table),
            QStringLiteral("DROP POLICY IF EXISTS WX_FOR_THE_SESSIONS_CLERK ON %1").arg(t.table),
            QStringLiteral("CREATE POLICY WX_FOR_THE_SESSIONS_CLERK ON %1 FOR ALL TO %2 USING (%3)")
                .arg(t.table, owner, forSessionUser(t.rows)),
        };
        if (!t.updatable.isEmpty())
            statements << QStringLiteral("REVOKE UPDATE ON %1 FROM %2").arg(t.table, clerks)
                       << QStringLiteral("GRANT UPDATE (%1) ON %2 TO %3").arg(t.updatable, t.table, clerks);
        for (const QString& statement : std::as_const(statements))
            exec(db, statement);
    }
}

// Version 4: a PostgreSQL save goes in one round trip, the server numbering its new rows; the token's
// row records those numbers, which the clerk is told after a lost answer. On PostgreSQL also no clerk
// can lock a table the module writes past ROW EXCLUSIVE.
void addServerSave(QSqlDatabase& db) {
    if (!hasColumn(db, QStringLiteral("GN_GRABA"), QStringLiteral("NUM_GRAB")))
        exec(db, QStringLiteral("ALTER TABLE GN_GRABA ADD COLUMN NUM_GRAB %1")
                     .arg(isPostgres(db) ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(4000)")));
    if (isPostgres(db))
        closeTableLocks(db);
}

// Version 4: the chain window's record panel keys its notes by the chain alone ("1|4|-1"); earlier
// builds put the header's employee column after it ("1|4|-1|-1"), notes that would no longer show.
void keyRecordNotesByChain(QSqlDatabase& db) {
    const QString cut =
        isPostgres(db)
            ? QStringLiteral("split_part(VAL_LLAV, '|', 1) || '|' || split_part(VAL_LLAV, '|', 2) || '|-1'")
            : QStringLiteral("substr(VAL_LLAV, 1, instr(VAL_LLAV, '|-1|') + 2)");
    const QString longerKey =
        isPostgres(db) ? QStringLiteral("VAL_LLAV ~ '^[0-9]{1,5}[|][0-9]{1,10}[|]-1[|][^|]*$'")
                       : QStringLiteral("VAL_LLAV GLOB '[0-9]*|[0-9]*|-1|*' AND "
                                        "length(VAL_LLAV) - length(replace(VAL_LLAV, '|', '')) = 3");
    exec(db, QStringLiteral("UPDATE GN_NOTAS SET VAL_LLAV = %1 WHERE NOM_FORM = 'FrmNmTivar' AND %2")
                 .arg(cut, longerKey));
}

// The notes of a company's chain that is gone, which the owner may read and delete for a clerk of the
// company whoever wrote them: the key must be one the chain window writes, or the note is nobody's here.
// The casts are guarded so that any other key is no chain rather than an error.
const QString kChainNoteKey = QStringLiteral("'^[0-9]{1,5}[|][0-9]{1,10}([|]-1)?$'");
const QString kNotesOfGoneChains =
    QStringLiteral("NOM_FORM = 'FrmNmTivar' AND VAL_LLAV ~ %1 AND ").arg(kChainNoteKey) +
    kNotesOfGivenCompanies +
    QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM NM_TIVAR T WHERE T.COD_EMPR = (CASE WHEN VAL_LLAV ~ %1 "
                   "THEN split_part(VAL_LLAV, '|', 1)::integer END) AND T.COD_CONS = -1 AND T.COD_CADE = "
                   "(CASE WHEN VAL_LLAV ~ %1 THEN split_part(VAL_LLAV, '|', 2)::bigint END))")
        .arg(kChainNoteKey);

// Version 4: a deleted chain takes its notes along, in the delete's own statement (a trigger), so that
// the next chain given its number starts with none. On PostgreSQL a clerk's delete runs as the owner
// (WX_DELETE_NM_TIVAR), and so does the trigger, which may take other clerks' notes of that chain only.
void takeNotesWithTheirChain(QSqlDatabase& db) {
    exec(db, QStringLiteral("DROP TRIGGER IF EXISTS WX_CHAIN_NOTES%1")
                 .arg(isPostgres(db) ? QStringLiteral(" ON NM_TIVAR") : QString()));
    for (const QString& statement : demo::schemaStatements(db))
        if (statement.contains(QLatin1String("WX_CHAIN_NOTES")) ||
            statement.contains(QLatin1String("FUNCTION WX_DELETE_CHAIN_NOTES(")))
            exec(db, statement);
    if (!isPostgres(db))
        return;
    const QString owner = quoted(db, ownerRole(db));
    const QStringList statements{
        QStringLiteral("ALTER FUNCTION WX_DELETE_CHAIN_NOTES() OWNER TO %1").arg(owner),
        QStringLiteral("REVOKE EXECUTE ON FUNCTION WX_DELETE_CHAIN_NOTES() FROM PUBLIC"),
        QStringLiteral("DROP POLICY IF EXISTS WX_NOTES_OF_GONE_CHAINS_READ ON GN_NOTAS"),
        QStringLiteral("DROP POLICY IF EXISTS WX_NOTES_OF_GONE_CHAINS_DELETED ON GN_NOTAS"),
        // A delete's condition reads the rows, so it needs them readable too.
        QStringLiteral("CREATE POLICY WX_NOTES_OF_GONE_CHAINS_READ ON GN_NOTAS FOR SELECT TO %1 USING (%2)")
            .arg(owner, forSessionUser(kNotesOfGoneChains)),
        QStringLiteral(
            "CREATE POLICY WX_NOTES_OF_GONE_CHAINS_DELETED ON GN_NOTAS FOR DELETE TO %1 USING (%2)")
            .arg(owner, forSessionUser(kNotesOfGoneChains)),
    };
    for (const QString& statement : statements)
        exec(db, statement);
}

// The schema file's statement that creates or replaces `name` (one definition for a new database and an
// upgrade).
QString schemaStatementCreating(const QSqlDatabase& db, const QString& name) {
    for (const QString& statement : demo::schemaStatements(db))
        if (statement.contains(QStringLiteral("CREATE OR REPLACE FUNCTION ") + name + QLatin1Char('(')))
            return statement;
    throw SetupError(QStringLiteral("El archivo de esquema no define %1").arg(name), Refusal::Failed);
}

// Version 4 on PostgreSQL: libpq receives a row whole before the module can refuse it, so the
// module's reads go through a filter that has the server refuse a row longer than the memory bound.
void boundRowLength(QSqlDatabase& db) {
    exec(db, schemaStatementCreating(db, QStringLiteral("wx_refuse_row")));
    exec(db, QStringLiteral("ALTER FUNCTION wx_refuse_row(BIGINT, BIGINT) OWNER TO %1")
                 .arg(quoted(db, ownerRole(db))));
}

// Version 4 on PostgreSQL: the module refuses to open a database of another layout than its own, so
// its clerks read the version.
void showLayoutVersion(QSqlDatabase& db) {
    exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(kLayoutTable, quoted(db, clerkGroup(db))));
}

} // namespace

void asOneStep(const QString& whatFailed, const std::function<void()>& step) {
    try {
        step();
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& e) {
        throw SetupError(whatFailed + QStringLiteral(" (la base de datos queda como estaba): ") +
                             QString::fromUtf8(e.what()),
                         Refusal::Failed);
    }
}

int layoutVersion(QSqlDatabase& db) {
    if (hasTable(db, kLayoutTable))
        return scalar(db, QStringLiteral("SELECT MAX(VER_ESQU) FROM GN_ESQUE")).toInt();
    return hasTable(db, QStringLiteral("GN_EMPRE")) ? 1 : 0;
}

namespace {

// The server cuts names to 63 bytes without failing: past that the owner's and the clerks' roles
// would be cut to one name, and every clerk would log in as the tables' owner.
QString siteRole(QSqlDatabase& db, const char* suffix) {
    constexpr qsizetype kMaxNameBytes = 63;
    const QString database = scalar(db, QStringLiteral("SELECT current_database()")).toString();
    const qsizetype longest = database.toUtf8().size() + qsizetype(qstrlen("_clerks"));
    if (longest > kMaxNameBytes)
        throw SetupError(
            QStringLiteral(
                "El nombre de la base de datos «%1» es demasiado largo (%2 bytes): los roles del "
                "sitio llevan su nombre y PostgreSQL corta los nombres a %3 bytes. Use una base de "
                "datos de %4 bytes como mucho.")
                .arg(database)
                .arg(database.toUtf8().size())
                .arg(kMaxNameBytes)
                .arg(kMaxNameBytes - qsizetype(qstrlen("_clerks"))));
    return database + QLatin1String(suffix);
}

} // namespace

QString ownerRole(QSqlDatabase& db) {
    return siteRole(db, "_owner");
}

QString clerkGroup(QSqlDatabase& db) {
    return siteRole(db, "_clerks");
}

void requireRoleMaker(QSqlDatabase& db, bool superuser) {
    if (scalar(db, QStringLiteral("SELECT current_setting('is_superuser')")).toString() == u"on")
        return;
    // The site hides the list of roles from everyone else: a login that cannot read it cannot make
    // roles here either.
    QSqlQuery q(db);
    if (!superuser &&
        q.exec(QStringLiteral("SELECT rolcreaterole FROM pg_roles WHERE rolname = CURRENT_USER")) &&
        q.next() && q.value(0).toBool())
        return;
    const QString user = db.userName();
    throw SetupError(
        superuser
            ? QStringLiteral("El usuario «%1» no es superusuario de PostgreSQL: solo un superusuario puede "
                             "crear los roles y permisos del sitio. Ejecute este paso con uno "
                             "(por ejemplo «postgres»).")
                  .arg(user)
            : QStringLiteral(
                  "El usuario «%1» no puede crear roles en PostgreSQL: ejecute este paso con un "
                  "usuario que tenga CREATEROLE (y permiso para leer pg_roles y pg_auth_members, que el "
                  "sitio oculta) o con un superusuario.")
                  .arg(user),
        Refusal::NotAllowed);
}

QStringList takeOutreachFunctions(QSqlDatabase& db) {
    const QString clerks = quoted(db, clerkGroup(db));
    const QStringList taken = outreachFunctions(db, clerkGroup(db));
    if (!taken.isEmpty())
        exec(db, QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC, %2")
                     .arg(taken.join(QStringLiteral(", ")), clerks));
    return taken;
}

int applySchema(QSqlDatabase& db, QStringList* taken) {
    if (isPostgres(db)) {
        requireRoleMaker(db, true);
        clerkGroup(db); // refuses a name that would not give the site's roles
    }
    const int found = layoutVersion(db);
    asOneStep(QStringLiteral("No se pudo poner al día el esquema"), [&] {
        sqlsteps::Transaction tx(db);
        if (found < 1)
            for (const QString& statement : demo::schemaStatements(db))
                exec(db, statement);
        if (found < kLayoutVersion)
            demo::recordLayoutVersion(db, kLayoutVersion);
        if (isPostgres(db) && found < 2)
            grantSiteAccess(db);
        if (isPostgres(db) && found < 3)
            closeClerkLeaks(db);
        addSaveIdentity(db);
        // Version 4 replaces policies and triggers, which locks the tables every workstation reads: a
        // site already there is left alone.
        if (found < 4) {
            if (isPostgres(db)) {
                boundRowLength(db);
                showLayoutVersion(db);
            }
            addServerSave(db);
            keyRecordNotesByChain(db);
            takeNotesWithTheirChain(db);
        }
        // Extensions installed after the layout was made bring functions every login may call.
        const QStringList outreach = isPostgres(db) ? takeOutreachFunctions(db) : QStringList();
        if (taken)
            *taken = outreach;
        tx.commit();
    });
    return found;
}

QStringList fillDemo(QSqlDatabase& db, const QStringList& users) {
    QStringList codes;
    for (const QString& user : users)
        if (!user.isEmpty() && user.size() <= 8)
            codes << user.toUpper();
    applySchema(db);
    if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")).toInt() > 0)
        throw SetupError(
            QStringLiteral("La base de datos ya tiene empresas: los datos de demostración solo se "
                           "cargan en una base de datos vacía."));
    asOneStep(QStringLiteral("No se pudieron cargar los datos de demostración"),
              [&] { demo::fillDemo(db, codes, false); });
    return codes;
}

} // namespace site
