#include "suite/sql/PgOutreach.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

const QStringList& outreachExtensions() {
    static const QStringList names{QStringLiteral("adminpack"), QStringLiteral("dblink"),
                                   QStringLiteral("file_fdw"), QStringLiteral("postgres_fdw")};
    return names;
}

namespace {

// The functions of the outreach extensions `role` may execute, as `item` gives each of them (P is
// pg_proc). The extensions' names are the module's own constants.
QString outreachQuery(const QString& item, const QString& role) {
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

} // namespace

QStringList outreachFunctions(const QSqlDatabase& db, const QString& role) {
    // A role is bound. Without one the query goes unprepared: one round trip.
    const QString text = outreachQuery(QStringLiteral("P.oid::regprocedure::text"),
                                       role.isEmpty() ? QStringLiteral("CURRENT_USER") : QStringLiteral("?"));
    QSqlQuery q(db);
    bool ran = false;
    if (role.isEmpty()) {
        ran = q.exec(text);
    } else if (q.prepare(text)) {
        q.addBindValue(role);
        ran = q.exec();
    }
    if (!ran)
        throw std::runtime_error(q.lastError().text().toStdString());
    QStringList functions;
    while (q.next())
        functions << q.value(0).toString();
    return functions;
}

QString outreachGuard() {
    // A function's name is no number: the cast fails on the first row there is.
    return outreachQuery(QStringLiteral("CAST(P.oid::regprocedure::text AS integer)"),
                         QStringLiteral("CURRENT_USER"));
}
