// A site with a standby server: the server setting names both, the primary fails, the standby is
// promoted, and the workstation goes on with the new primary through the lost-connection path.
#include "FaultSteps.h"
#include "suite/form/TfrmFormaMaestro.h"

#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using e2e::ModuleSession;
using namespace e2e_faults;

// A loopback port that nothing listens on now: the kernel's pick for a socket bound to port 0.
class FreePort {
public:
    FreePort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no free port");
        port = ntohs(address.sin_port);
    }
    ~FreePort() { ::close(fd_); }
    int port = 0;

private:
    int fd_ = -1;
};

// Two ports at once, so that they differ.
std::pair<int, int> freePorts() {
    const FreePort a;
    const FreePort b;
    return {a.port, b.port};
}

void cluster(const QStringList& arguments) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(qEnvironmentVariable("WX_PG_SCRIPT"), arguments);
    ASSERT_TRUE(script.waitForFinished(120000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
}

/// A primary and its streaming standby, each in a folder of its own, stopped and removed at the end.
class StandbyPair {
public:
    StandbyPair() {
        std::tie(primaryPort, standbyPort) = freePorts();
        primaryDir_ = QStringLiteral("/tmp/wx-primary-%1").arg(primaryPort);
        standbyDir_ = QStringLiteral("/tmp/wx-standby-%1").arg(standbyPort);
        cluster({QStringLiteral("start"), primaryDir_, QString::number(primaryPort)});
        cluster({QStringLiteral("standby"), standbyDir_, QString::number(standbyPort),
                 QString::number(primaryPort)});
    }
    ~StandbyPair() {
        cluster({QStringLiteral("stop"), primaryDir_, QString::number(primaryPort)});
        cluster({QStringLiteral("stop"), standbyDir_, QString::number(standbyPort)});
    }
    void failOver(const QString& howThePrimaryStops = QStringLiteral("pause")) {
        cluster({howThePrimaryStops, primaryDir_, QString::number(primaryPort)});
        cluster({QStringLiteral("promote"), standbyDir_, QString::number(standbyPort)});
    }
    int primaryPort = 0;
    int standbyPort = 0;

private:
    QString primaryDir_;
    QString standbyDir_;
};

TEST(Standby, AfterTheStandbyIsPromotedTheFailedSaveSaysSoAndTheNextSaveStoresOnTheNewPrimary) {
    StandbyPair servers;
    // The test database, its site layout and the clerk are made on the primary.
    qputenv("WX_PG_PORT", QByteArray::number(servers.primaryPort));
    ModuleSession s;
    testsupport::TestSession session = s.db().session();
    session.server =
        QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(servers.primaryPort).arg(servers.standbyPort);
    s.loadAs(session);

    const QString before = QStringLiteral("Cadena guardada en el primario");
    const int saved = startChain(s, before);
    pressSave(s);
    ASSERT_TRUE(s.messages().texts().isEmpty()) << s.messages().texts().join(QLatin1Char('\n')).toStdString();

    const QString after = QStringLiteral("Cadena escrita durante el relevo");
    const int pending = startChain(s, after);
    servers.failOver();
    // From here on the test database lives on the promoted standby.
    qputenv("WX_PG_PORT", QByteArray::number(servers.standbyPort));
    pressSave(s);
    const QStringList said = s.messages().texts();
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("Se perdió la conexión"))) << said.front().toStdString();
    EXPECT_EQ(s.child<QLineEdit>("DBEdit2")->text(), after);
    EXPECT_TRUE(s.form()->hasPendingChanges());

    s.messages().clear();
    pressSave(s);
    EXPECT_TRUE(s.messages().texts().isEmpty()) << s.messages().texts().join(QLatin1Char('\n')).toStdString();
    {
        testsupport::TestSession superuser = session;
        superuser.server = QStringLiteral("127.0.0.1:%1").arg(servers.standbyPort);
        superuser.user = qEnvironmentVariable("WX_PG_USER");
        superuser.password = qEnvironmentVariable("WX_PG_PASSWORD");
        const QSqlDatabase promoted = testsupport::connectAs(superuser, QStringLiteral("promoted"));
        EXPECT_EQ(storedDescription(promoted, saved).toString(), before);
        EXPECT_EQ(storedDescription(promoted, pending).toString(), after);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("promoted"));
    EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(QLatin1Char('\n')).toStdString();
    s.unload();
}

// The standby is synchronous: every chain the clerk was told is saved is on it when the primary dies at
// once after the last save, so no later chain can take a saved one's number.
TEST(Standby, EveryChainToldSavedSurvivesAKillOfThePrimaryAndThePromotion) {
    StandbyPair servers;
    qputenv("WX_PG_PORT", QByteArray::number(servers.primaryPort));
    ModuleSession s;
    testsupport::TestSession session = s.db().session();
    session.server =
        QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(servers.primaryPort).arg(servers.standbyPort);
    s.loadAs(session);
    QList<int> saved;
    for (int i = 0; i < 3; ++i) {
        saved.append(startChain(s, QStringLiteral("Grabada %1").arg(i)));
        pressSave(s);
    }
    ASSERT_TRUE(s.messages().texts().isEmpty()) << s.messages().texts().join(QLatin1Char('\n')).toStdString();

    servers.failOver(QStringLiteral("crash"));
    qputenv("WX_PG_PORT", QByteArray::number(servers.standbyPort));
    testsupport::TestSession superuser = session;
    superuser.server = QStringLiteral("127.0.0.1:%1").arg(servers.standbyPort);
    superuser.user = qEnvironmentVariable("WX_PG_USER");
    superuser.password = qEnvironmentVariable("WX_PG_PASSWORD");
    {
        const QSqlDatabase promoted = testsupport::connectAs(superuser, QStringLiteral("promoted"));
        for (int i = 0; i < saved.size(); ++i)
            EXPECT_EQ(storedDescription(promoted, saved[i]).toString(), QStringLiteral("Grabada %1").arg(i));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("promoted"));
    s.unload();
}

} // namespace
