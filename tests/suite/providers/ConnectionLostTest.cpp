/*
 * Loses the database under an open connection, or opens one with bad session values, and checks
 * which error reaches the caller. The loss tests follow one order: use the connection, lose the
 * database, expect ConnectionLostError, restore, then repeat the work with no explicit reopening.
 * The last test needs no loss: it opens separate connections that PostgreSQL or the network turns
 * down.
 */
#include "ProviderFixture.h"

#include <QFile>

using platform::ConnectionLostError;
using platform::DataPacket;

namespace {

class ConnectionLost : public ProviderFixture {};

TEST_F(ConnectionLost, ReadGivesConnectionLostAndTheNextReadSucceeds) {
    seedHeader(1);
    // This read has to succeed first, so that the loss hits a connection already in use.
    ASSERT_EQ(readChains(provider("DtsPNmTivar")).rows.size(), 1u);
    loseDatabase();
    try {
        readChains(provider("DtsPNmTivar"));
        ADD_FAILURE() << "no error";
    } catch (const ConnectionLostError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Se perdió la conexión"))) << e.what();
    }
    EXPECT_FALSE(connection->isOpen());
    restoreDatabase();
    // A different provider reads here, so the recovery belongs to the shared connection, not to
    // the provider that failed.
    EXPECT_EQ(readChains(provider("DtsPTemporal")).rows.size(), 1u);
    EXPECT_TRUE(connection->isOpen());
}

TEST_F(ConnectionLost, SaveGivesConnectionLostAndWritesNothing) {
    seedHeader(1);
    Provider& p = provider("DtsPNmTivar");
    const DataPacket read = readChains(p);
    platform::Delta save{read.columns, {}};
    QVector<QVariant> row = read.rows.at(0);
    // The row is a copy of seeded chain 1; the new number lets the count on chain 2 tell whether
    // this insert landed.
    row[column(read, "COD_CADE")] = 2;
    save.rows.push_back({platform::RowUpdate::Kind::Insert, {}, row});
    loseDatabase();
    EXPECT_THROW(p.applyUpdates(save), ConnectionLostError);
    restoreDatabase();
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 2")), 0);
    // The same delta goes again unchanged: the failed attempt must neither use it up nor leave a
    // row behind, so the count ends at 1.
    p.applyUpdates(save);
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 2")), 1);
}

TEST_F(ConnectionLost, StaysLostWhileTheDatabaseIsAway) {
    if (db.isPostgres())
        return; // a terminated session comes back at once; only a file can stay away
    loseDatabase();
    EXPECT_THROW(readChains(provider("DtsPNmTivar")), ConnectionLostError);
    // The second read repeats the first because a failed reopening must not make the connection
    // look usable.
    EXPECT_THROW(readChains(provider("DtsPNmTivar")), ConnectionLostError);
    EXPECT_FALSE(QFile::exists(db.session().server)) << "reopening must not create an empty database";
    restoreDatabase();
    EXPECT_NO_THROW(readChains(provider("DtsPNmTivar")));
}

// A connection the server refuses is said in Spanish by its kind; libpq's own words are the details.
TEST_F(ConnectionLost, AnOpeningTheServerRefusesIsToldByItsKindWithTheServersWordsAsDetails) {
    if (!db.isPostgres())
        GTEST_SKIP() << "PostgreSQL's refusals";
    const testsupport::TestSession& s = db.session();
    const struct {
        const char* name;
        SessionValues session;
        const char* said;
        // Each case alters one value of the working session, so the refusal has a single cause.
        const char* detail;
    } cases[] = {
        {"wrong password",
         {s.protocol, s.server, s.alias, s.user, s.password + QStringLiteral("x")},
         "El servidor de la base de datos rechazó el usuario o la contraseña.",
         "password authentication"},
        {"no such database",
         {s.protocol, s.server, s.alias + QStringLiteral("_no"), s.user, s.password},
         "La base de datos indicada no existe en el servidor.",
         "does not exist"},
        {"nobody listening",
         {s.protocol, QStringLiteral("127.0.0.1:1"), s.alias, s.user, s.password},
         "No se pudo conectar con el servidor de la base de datos",
         "Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDCOMConnection refused;
        useModuleServer(refused);
        try {
            refused.open(c.session);
            ADD_FAILURE() << "opened";
        } catch (const platform::DatabaseError& e) {
            // Only the start is compared, as the text may go on: the third case's expected text
            // stops before any full stop.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.said))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1String(c.detail))) << e.message().toStdString();
            EXPECT_TRUE(e.where().contains(QLatin1String(c.detail))) << e.where().toStdString();
        }
    }
}

} // namespace
