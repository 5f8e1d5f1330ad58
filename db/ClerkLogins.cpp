/*
 * Creates and changes the logins of payroll clerks and the list of companies each may work in.
 * setClerk is the entry: it checks the request, the rights of the connection and the layout of the
 * database before it opens a transaction. Inside it the companies are verified, the PostgreSQL
 * role is created or updated, and the rows of GN_UEMPR are brought to the list asked for. Role
 * names keep their case while company rows use the upper-case code, so roles that differ only in
 * case are refused. Any failure is thrown, which leaves the commit unreached.
 */
#include "ClerkLogins.h"

#include "SiteSchema.h"
#include "SqlSteps.h"
#include "suite/sql/PgReader.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace site {
namespace {

using sqlsteps::exec;
using sqlsteps::quoted;
using sqlsteps::scalar;

// Needs no database, so a bad request is refused before anything is touched. The company list may
// not be empty for a revocation either.
void checkRequest(const ClerkRequest& request) {
    // User codes are 8 characters at most (GN_UEMPR.COD_USUA) and name a role without quoting tricks.
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,7}$"));
    if (!kName.match(request.name).hasMatch())
        throw SetupError(
            QStringLiteral("El nombre «%1» no sirve como usuario: de 1 a 8 letras, dígitos o «_», "
                           "empezando por una letra.")
                .arg(request.name));
    // PostgreSQL keeps these names for itself; the server would refuse the login in its own words.
    if (request.name.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive) ||
        request.name.compare(QLatin1String("public"), Qt::CaseInsensitive) == 0 ||
        request.name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        throw SetupError(QStringLiteral("El nombre «%1» no sirve como usuario: PostgreSQL reserva «public», "
                                        "«none» y los nombres que empiezan por «pg_».")
                             .arg(request.name));
    if (request.companies.isEmpty())
        throw SetupError(QStringLiteral("Indique las empresas del usuario con --companies, por ejemplo "
                                        "--companies 1,2."));
}

void checkCompanies(QSqlDatabase& db, const QList<int>& companies) {
    for (int company : companies)
        if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = ?"), {company})
                .toInt() == 0)
            throw SetupError(QStringLiteral("La empresa %1 no existe.").arg(company));
}

// Hashes the password on the client through libpq, so the clear text is not part of any statement.
// The result comes back as a quoted literal because CREATE ROLE and ALTER ROLE take no bound
// parameters.
QString verifier(QSqlDatabase& db, const ClerkRequest& request) {
    char* encrypted = PQencryptPasswordConn(pgConnectionOf(db), request.password.toUtf8().constData(),
                                            request.name.toUtf8().constData(), nullptr);
    if (!encrypted)
        throw SetupError(QStringLiteral("No se pudo cifrar la contraseña: ") +
                             QString::fromUtf8(PQerrorMessage(pgConnectionOf(db))).trimmed(),
                         Refusal::Failed);
    QSqlField field(QStringLiteral("v"), QMetaType(QMetaType::QString));
    field.setValue(QString::fromUtf8(encrypted));
    // libpq allocated the string, so it has to be released with PQfreemem, after the field has
    // taken its own copy.
    PQfreemem(encrypted);
    return db.driver()->formatValue(field);
}

// A statement that carries a password verifier: its text stays out of the error message.
void execWithSecret(QSqlDatabase& db, const QString& text) {
    QSqlQuery q(db);
    // The server's message goes on to quote the statement ("LINE 1: CREATE ROLE ... PASSWORD '...'"):
    // only its first line is told.
    if (!q.exec(text))
        throw SetupError(QStringLiteral("El servidor rechazó el usuario: ") +
                             q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0).trimmed(),
                         Refusal::Failed);
}

// The login of a clerk: created, or its password changed when one is given; always in the group.
void upsertLogin(QSqlDatabase& db, const ClerkRequest& request) {
    QSqlQuery q(db);
    // Rights of its own: administration, membership of a role other than the clerks' (the site's
    // owner, a role that reads every table), or objects it owns or was granted anywhere on the server.
    q.prepare(QStringLiteral(
        "SELECT R.rolname, R.rolsuper OR R.rolcreaterole OR R.rolcreatedb OR R.rolbypassrls OR "
        "R.rolreplication, EXISTS (SELECT 1 FROM pg_auth_members M JOIN pg_roles G ON G.oid = M.roleid "
        "WHERE M.member = R.oid AND G.rolname <> ?) OR EXISTS (SELECT 1 FROM pg_shdepend D "
        "WHERE D.refclassid = 'pg_authid'::regclass AND D.refobjid = R.oid AND D.deptype IN ('o', 'a')) "
        "FROM pg_roles R WHERE UPPER(R.rolname) = UPPER(?)"));
    q.addBindValue(clerkGroup(db));
    q.addBindValue(request.name);
    if (!q.exec())
        sqlsteps::fail(q.lastQuery(), q.lastError());
    bool exists = false;
    while (q.next()) {
        // PostgreSQL tells quoted names apart by case, so «ana» and «ANA» could be two roles, yet
        // both would share the rows of code ANA in GN_UEMPR.
        if (q.value(0).toString() != request.name)
            throw SetupError(
                QStringLiteral("Ya existe el rol «%1», que solo difiere de «%2» en mayúsculas: los "
                               "códigos de usuario no distinguen mayúsculas.")
                    .arg(q.value(0).toString(), request.name));
        if (q.value(1).toBool())
            throw SetupError(QStringLiteral("El rol «%1» ya existe con permisos de administración: no se "
                                            "convierte en usuario de nómina.")
                                 .arg(request.name));
        // Membership of the clerks' group is left out of the query's test, so a clerk created
        // earlier passes and can be updated.
        if (q.value(2).toBool())
            throw SetupError(QStringLiteral("El rol «%1» ya existe con permisos propios (es miembro de otro "
                                            "rol, o dueño de objetos o con permisos sobre ellos): no se "
                                            "convierte en usuario de nómina.")
                                 .arg(request.name));
        exists = true;
    }
    const QString role = quoted(db, request.name);
    if (!exists && request.password.isEmpty())
        throw SetupError(QStringLiteral("Falta la contraseña del usuario nuevo «%1».").arg(request.name));
    if (!exists)
        execWithSecret(db,
                       QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(role, verifier(db, request)));
    else if (!request.password.isEmpty())
        execWithSecret(db,
                       QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD %2").arg(role, verifier(db, request)));
    // Runs for existing logins too; granting a membership that is already there is not an error in
    // PostgreSQL.
    exec(db, QStringLiteral("GRANT %1 TO %2").arg(quoted(db, clerkGroup(db)), role));
    // Settings a clerk gave their own login (ALTER ROLE ... SET row_security = off, for one).
    exec(db, QStringLiteral("ALTER ROLE %1 RESET ALL").arg(role));
    // Settings made for a role in one database are stored apart from its general ones, so the
    // reset above does not reach them.
    exec(db, QStringLiteral("ALTER ROLE %1 IN DATABASE %2 RESET ALL")
                 .arg(role, quoted(db, scalar(db, QStringLiteral("SELECT current_database()")).toString())));
}

// Expects the code in upper case already. The column is folded as well, so rows stored in another
// case are found, and removeCompany matches them the same way.
QList<int> companiesOf(QSqlDatabase& db, const QString& code) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE UPPER(COD_USUA) = ? ORDER BY COD_EMPR"));
    q.addBindValue(code);
    if (!q.exec())
        sqlsteps::fail(q.lastQuery(), q.lastError());
    QList<int> companies;
    while (q.next())
        companies << q.value(0).toInt();
    return companies;
}

void removeCompany(QSqlDatabase& db, const QString& code, int company) {
    exec(db, QStringLiteral("DELETE FROM GN_UEMPR WHERE UPPER(COD_USUA) = ? AND COD_EMPR = ?"),
         {code, company});
}

} // namespace

ClerkCompanies setClerk(QSqlDatabase& db, const ClerkRequest& request) {
    checkRequest(request);
    // A revocation leaves the login alone, so it does not need the right to manage roles.
    if (sqlsteps::isPostgres(db) && !request.revoke)
        requireRoleMaker(db, false);
    if (layoutVersion(db) < kLayoutVersion)
        throw SetupError(
            QStringLiteral("La base de datos no tiene el esquema al día: ejecute antes «schema»."));
    const QString code = request.name.toUpper();
    ClerkCompanies companies;
    asOneStep(QStringLiteral("No se pudo guardar el usuario"), [&] {
        // PostgreSQL rolls back role changes like any others, so the login and its company rows
        // take effect together at the commit.
        sqlsteps::Transaction tx(db);
        checkCompanies(db, request.companies);
        if (sqlsteps::isPostgres(db) && !request.revoke)
            upsertLogin(db, request);
        companies.before = companiesOf(db, code);
        for (int company : companies.before)
            if (request.revoke == request.companies.contains(company))
                removeCompany(db, code, company);
        if (!request.revoke)
            for (int company : request.companies)
                if (!companies.before.contains(company))
                    exec(db, QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES (?, ?)"),
                         {code, company});
        // Read back from the table inside the transaction, so the caller gets what is stored and
        // not what was requested.
        companies.after = companiesOf(db, code);
        tx.commit();
    });
    return companies;
}

} // namespace site
