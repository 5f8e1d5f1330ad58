/*
 * Opens a short-lived database connection of its own, fills the demo data if the database has no
 * tables, and drops the connection again. A database that already has a table is left as it is, so
 * repeating the call does no harm to existing data.
 */
#include "DemoSetup.h"

#include "SessionOptions.h"
#include "SiteSchema.h"
#include "suite/sql/PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <stdexcept>

namespace {

const QString kConnection = QStringLiteral("wxhost-demo-setup");

void configure(QSqlDatabase& db, const SessionOptions& options) {
    // For SQLite `server` holds the file path and nothing else applies; for PostgreSQL it holds
    // the host list, and `alias` names the database.
    if (options.protocol == u"sqlite") {
        db.setDatabaseName(options.server);
        return;
    }
    applyPostgresServer(db, options.server, QString());
    db.setDatabaseName(options.alias);
    db.setUserName(options.user);
    db.setPassword(options.password);
}

} // namespace

void initDemoDatabase(const SessionOptions& options) {
    {
        // The inner block ends the life of `db` before removeDatabase runs: Qt requires that no
        // QSqlDatabase copy still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            options.protocol == u"sqlite" ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), kConnection);
        configure(db, options);
        if (!db.open())
            throw std::runtime_error("no se pudo abrir la base de datos: " +
                                     db.lastError().text().toStdString());
        // The session's user gets the demo companies too, so the window opens for whoever logs in.
        if (db.tables().isEmpty())
            site::fillDemo(db,
                           options.user.size() <= 8 ? QStringList{options.user.toUpper()} : QStringList{});
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}
