#include "DemoSetup.h"

#include "SessionOptions.h"
#include "db/DemoDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <stdexcept>

namespace {

const QString kConnection = QStringLiteral("wxhost-demo-setup");

void configure(QSqlDatabase& db, const SessionOptions& options) {
    if (options.protocol == u"sqlite") {
        db.setDatabaseName(options.server);
        return;
    }
    const qsizetype colon = options.server.lastIndexOf(u':');
    db.setHostName(colon < 0 ? options.server : options.server.left(colon));
    if (colon >= 0)
        db.setPort(options.server.mid(colon + 1).toInt());
    db.setDatabaseName(options.alias);
    db.setUserName(options.user);
    db.setPassword(options.password);
}

} // namespace

void initDemoDatabase(const SessionOptions& options) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            options.protocol == u"sqlite" ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), kConnection);
        configure(db, options);
        if (!db.open())
            throw std::runtime_error("cannot open the database: " + db.lastError().text().toStdString());
        if (db.tables().isEmpty()) {
            demo::createSchema(db);
            demo::fillDemo(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}
