#include "suite/sql/PgOutreach.h"

#include "suite/sql/SiteLayout.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace {

// The functions of the outreach extensions `role` (a mark or CURRENT_USER) may execute, as `item`
// gives each of them (P is pg_proc). The extensions' names are the module's own constants.
QString outreachQuery(const QString& role,
                      const QString& item = QStringLiteral("P.oid::regprocedure::text")) {
    QStringList names;
    for (const QString& name : outreachExtensions())
        names << QLatin1Char('\'') + name + QLatin1Char('\'');
    return QStringLiteral(
               "SELECT %1 FROM pg_proc P JOIN pg_depend D ON D.classid = "
               "'pg_proc'::regclass AND D.objid = P.oid AND D.deptype = 'e' JOIN pg_extension E ON "
               "E.oid = D.refobjid WHERE E.extname IN (%2) AND has_function_privilege(%3, P.oid, "
               "'EXECUTE') ORDER BY 1")
        .arg(item, names.join(QLatin1Char(',')), role);
}

[[noreturn]] void failed(const QSqlQuery& q) {
    throw std::runtime_error(q.lastError().text().toStdString());
}

} // namespace

const QStringList& outreachExtensions() {
    static const QStringList names{QStringLiteral("adminpack"), QStringLiteral("dblink"),
                                   QStringLiteral("file_fdw"), QStringLiteral("postgres_fdw")};
    return names;
}

QStringList outreachFunctions(const QSqlDatabase& db, const QString& role) {
    QSqlQuery q(db);
    if (!q.prepare(outreachQuery(QStringLiteral("?"))))
        failed(q);
    q.addBindValue(role);
    if (!q.exec())
        failed(q);
    QStringList functions;
    while (q.next())
        functions << q.value(0).toString();
    return functions;
}

PgSiteState pgSiteState(const QSqlDatabase& db) {
    // Unprepared: one round trip at the module's open. The version's row has no function name.
    QSqlQuery q(db);
    PgSiteState state;
    if (!q.exec(QStringLiteral("SELECT NULL::text, MAX(VER_ESQU) FROM GN_ESQUE UNION ALL SELECT F.name, NULL "
                               "FROM (%1) F(name)")
                    .arg(outreachQuery(QStringLiteral("CURRENT_USER"))))) {
        const QString code = q.lastError().nativeErrorCode();
        if (code == u"42P01") // no table of versions: made before versions were recorded
            state.layout = 1;
        else if (code != u"42501") // not readable: a site before the clerks could read it
            failed(q);
        return state;
    }
    while (q.next()) {
        if (q.value(0).isNull())
            state.layout = q.value(1).toInt();
        else
            state.outreach << q.value(0).toString();
    }
    return state;
}

QString siteGuard(bool outreach) {
    // Neither a version's text nor a function's name is a number: the cast fails on the first row
    // there is. A missing or unreadable table of versions fails the query as well.
    QString text = QStringLiteral("SELECT CAST('layout ' || COALESCE(MAX(VER_ESQU)::text, 'none') AS "
                                  "integer) FROM GN_ESQUE HAVING COALESCE(MAX(VER_ESQU), 0) <> %1")
                       .arg(kSiteLayoutVersion);
    if (outreach)
        text += QStringLiteral(" UNION ALL ") +
                outreachQuery(QStringLiteral("CURRENT_USER"),
                              QStringLiteral("CAST(P.oid::regprocedure::text AS integer)"));
    return text;
}
