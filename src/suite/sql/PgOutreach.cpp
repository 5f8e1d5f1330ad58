#include "suite/sql/PgOutreach.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

const QStringList& outreachExtensions() {
    static const QStringList names{QStringLiteral("adminpack"), QStringLiteral("dblink"),
                                   QStringLiteral("file_fdw"), QStringLiteral("postgres_fdw")};
    return names;
}

QStringList outreachFunctions(const QSqlDatabase& db, const QString& role) {
    // The extensions' names are the module's own constants; a role is bound. Without one the query
    // goes unprepared: one round trip at the module's open.
    QStringList names;
    for (const QString& name : outreachExtensions())
        names << QLatin1Char('\'') + name + QLatin1Char('\'');
    const QString text =
        QStringLiteral("SELECT P.oid::regprocedure::text FROM pg_proc P JOIN pg_depend D ON D.classid = "
                       "'pg_proc'::regclass AND D.objid = P.oid AND D.deptype = 'e' JOIN pg_extension E ON "
                       "E.oid = D.refobjid WHERE E.extname IN (%1) AND has_function_privilege(%2, P.oid, "
                       "'EXECUTE') ORDER BY 1")
            .arg(names.join(QLatin1Char(',')),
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
