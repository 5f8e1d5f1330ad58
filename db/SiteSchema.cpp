#include "SiteSchema.h"

#include "DemoDatabase.h"
#include "SqlSteps.h"

#include <QSqlQuery>

namespace site {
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

void recordVersion(QSqlDatabase& db) {
    if (!hasTable(db, kLayoutTable)) {
        exec(db, QStringLiteral("CREATE TABLE GN_ESQUE (VER_ESQU INTEGER NOT NULL)"));
        exec(db, QStringLiteral("INSERT INTO GN_ESQUE (VER_ESQU) VALUES (?)"), {kLayoutVersion});
        return;
    }
    exec(db, QStringLiteral("UPDATE GN_ESQUE SET VER_ESQU = ?"), {kLayoutVersion});
}

} // namespace

void asOneStep(const QString& whatFailed, const std::function<void()>& step) {
    try {
        step();
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& e) {
        throw SetupError(whatFailed + QStringLiteral(" (la base de datos queda como estaba): ") +
                         QString::fromUtf8(e.what()));
    }
}

int layoutVersion(QSqlDatabase& db) {
    if (hasTable(db, kLayoutTable))
        return scalar(db, QStringLiteral("SELECT MAX(VER_ESQU) FROM GN_ESQUE")).toInt();
    return hasTable(db, QStringLiteral("GN_EMPRE")) ? 1 : 0;
}

QString ownerRole(QSqlDatabase& db) {
    return scalar(db, QStringLiteral("SELECT current_database()")).toString() + QStringLiteral("_owner");
}

QString clerkGroup(QSqlDatabase& db) {
    return scalar(db, QStringLiteral("SELECT current_database()")).toString() + QStringLiteral("_clerks");
}

void requireRoleMaker(QSqlDatabase& db, bool superuser) {
    QSqlQuery q(db);
    if (!q.exec(
            QStringLiteral("SELECT rolsuper, rolcreaterole FROM pg_roles WHERE rolname = CURRENT_USER")) ||
        !q.next())
        sqlsteps::fail(QStringLiteral("pg_roles"), q.lastError());
    const bool allowed = q.value(0).toBool() || (!superuser && q.value(1).toBool());
    if (allowed)
        return;
    const QString user = db.userName();
    throw SetupError(
        superuser
            ? QStringLiteral("El usuario «%1» no es superusuario de PostgreSQL: solo un superusuario puede "
                             "crear los roles y permisos del sitio. Ejecute este paso con uno "
                             "(por ejemplo «postgres»).")
                  .arg(user)
            : QStringLiteral("El usuario «%1» no puede crear roles en PostgreSQL: ejecute este paso con un "
                             "usuario que tenga CREATEROLE o con un superusuario.")
                  .arg(user));
}

int applySchema(QSqlDatabase& db) {
    if (isPostgres(db))
        requireRoleMaker(db, true);
    const int found = layoutVersion(db);
    if (found >= kLayoutVersion)
        return found;
    asOneStep(QStringLiteral("No se pudo poner al día el esquema"), [&] {
        sqlsteps::Transaction tx(db);
        if (found < 1)
            for (const QString& statement : demo::schemaStatements(db))
                exec(db, statement);
        recordVersion(db);
        if (isPostgres(db) && found < 2)
            grantSiteAccess(db);
        addSaveIdentity(db);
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
              [&] { demo::fillDemo(db, codes); });
    return codes;
}

} // namespace site
