/*
 * Checks how a server string becomes the host, port and options of a QPSQL connection. A single
 * host fills Qt's own fields, several hosts put their ports into the libpq options, and a port
 * that is not a valid number throws DatabaseError.
 */
#include "suite/sql/PostgresServer.h"
#include "platform/runtime/Errors.h"

#include <gtest/gtest.h>

namespace {

TEST(PostgresServer, OneHostKeepsQtsFieldsAndSeveralGoToLibpqAsOneConnectionThatTakesWrites) {
    struct Case {
        const char* server;
        const char* host;
        int port;
        const char* options;
    };
    // In "h1, h2:6000" the blank after the comma is dropped and h1 has no port, so its place in
    // the list stays empty: "port=,6000". libpq pairs ports with hosts by position.
    const Case cases[] = {
        {"db.local", "db.local", -1, "connect_timeout=10"},
        {"db.local:5433", "db.local", 5433, "connect_timeout=10"},
        {"h1:5432,h2:5433", "h1,h2", -1, "port=5432,5433;target_session_attrs=read-write;connect_timeout=10"},
        {"h1, h2:6000", "h1,h2", -1, "port=,6000;target_session_attrs=read-write;connect_timeout=10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("server-test"));
        applyPostgresServer(db, QString::fromLatin1(c.server), QStringLiteral("connect_timeout=10"));
        EXPECT_EQ(db.hostName(), QLatin1String(c.host));
        EXPECT_EQ(db.port(), c.port);
        EXPECT_EQ(db.connectOptions(), QLatin1String(c.options));
        // Qt wants no live handle on a connection when it is removed, and the next round adds the
        // same name again.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("server-test"));
    }
    for (const char* bad : {"db:port", "h1:5432,h2:99999"}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("server-test"));
        EXPECT_THROW(applyPostgresServer(db, QString::fromLatin1(bad), {}), platform::DatabaseError) << bad;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("server-test"));
    }
}

} // namespace
