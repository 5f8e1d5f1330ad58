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
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT P.oid::regprocedure::text FROM pg_proc P JOIN pg_depend D ON D.classid = "
        "'pg_proc'::regclass AND D.objid = P.oid AND D.deptype = 'e' JOIN pg_extension E ON E.oid = "
        "D.refobjid WHERE E.extname = ANY (string_to_array(?, ',')) AND "
        "has_function_privilege(COALESCE(NULLIF(?, ''), CURRENT_USER), P.oid, 'EXECUTE') ORDER BY 1"));
    q.addBindValue(outreachExtensions().join(QLatin1Char(',')));
    q.addBindValue(role);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    QStringList functions;
    while (q.next())
        functions << q.value(0).toString();
    return functions;
}
