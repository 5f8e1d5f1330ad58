#include "suite/sql/PgOutreach.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace {

// The extensions' names are the module's own constants; `role` is a mark or CURRENT_USER.
QString outreachQuery(const QString& role) {
    QStringList names;
    for (const QString& name : outreachExtensions())
        names << QLatin1Char('\'') + name + QLatin1Char('\'');
    return QStringLiteral(
               "SELECT P.oid::regprocedure::text FROM pg_proc P JOIN pg_depend D ON D.classid = "
               "'pg_proc'::regclass AND D.objid = P.oid AND D.deptype = 'e' JOIN pg_extension E ON "
               "E.oid = D.refobjid WHERE E.extname IN (%1) AND has_function_privilege(%2, P.oid, "
               "'EXECUTE') ORDER BY 1")
        .arg(names.join(QLatin1Char(',')), role);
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
