#include "suite/providers/ChainsWatcher.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/ChainsChannel.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/PgReader.h"
#include "suite/sql/PostgresServer.h"

#include <QAtomicInt>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTimer>
#include <libpq-fe.h>

namespace {

constexpr int firstRetryMs = 250;
constexpr int lastRetryMs = 4000;

} // namespace

ChainsWatcher::ChainsWatcher(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this)) {
    static QAtomicInt counter;
    listenerName_ = QStringLiteral("wx-listen-%1").arg(counter.fetchAndAddRelaxed(1));
    connect(timer_, &QTimer::timeout, this, [this] { postgres_ ? listen() : readCounter(); });
}

ChainsWatcher::~ChainsWatcher() {
    dropListener();
}

void ChainsWatcher::watch(SDCOMConnection& connection, const QVariant& company) {
    stop();
    connection_ = &connection;
    company_ = company;
    try {
        postgres_ = connection.link().dialect().isPostgres();
    } catch (const platform::DatabaseError&) {
        return; // not open: nothing to watch
    }
    if (postgres_) {
        listen();
        return;
    }
    counter_ = -1;
    readCounter(); // where the counter stands now
    timer_->setSingleShot(false);
    timer_->start(sqliteInterval);
}

void ChainsWatcher::stop() {
    timer_->stop();
    dropListener();
    connection_ = nullptr;
    lost_ = false;
}

// ---------------------------------------------------------------- PostgreSQL

void ChainsWatcher::listen() {
    timer_->stop();
    dropListener();
    if (!connection_)
        return;
    QSqlDatabase db =
        connectPostgres(listenerName_, connection_->session(), QStringLiteral("connect_timeout=10"));
    PGconn* conn = db.isOpen() ? pgConnectionOf(db) : nullptr;
    bool listening = false;
    if (conn) {
        // The channel is made of a number: nothing typed reaches this text.
        const QByteArray text = "LISTEN \"" + chainsChannel(company_).toLatin1() + '"';
        PGresult* result = PQexec(conn, text.constData());
        listening = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    if (!listening) {
        retryLater();
        return;
    }
    notifier_ = new QSocketNotifier(PQsocket(conn), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { receive(); });
    retryMs_ = 0;
    if (lost_) {
        setLost(false);
        Q_EMIT changed(); // whatever happened while nobody listened
    }
}

void ChainsWatcher::receive() {
    PGconn* conn = pgConnectionOf(QSqlDatabase::database(listenerName_, false));
    if (!conn || !PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK) {
        dropListener();
        setLost(true);
        retryLater();
        return;
    }
    // This workstation's own saves are here already: only other sessions' notices count.
    int own = 0;
    if (connection_ && connection_->isOpen())
        own = PQbackendPID(pgConnectionOf(connection_->link().readWrite()));
    bool any = false;
    while (PGnotify* notice = PQnotifies(conn)) {
        any = any || notice->be_pid != own;
        PQfreemem(notice);
    }
    if (any)
        Q_EMIT changed();
}

void ChainsWatcher::dropListener() {
    delete notifier_;
    notifier_ = nullptr;
    if (QSqlDatabase::contains(listenerName_)) {
        QSqlDatabase::database(listenerName_, false).close();
        QSqlDatabase::removeDatabase(listenerName_);
    }
}

void ChainsWatcher::retryLater() {
    setLost(true);
    retryMs_ = retryMs_ == 0 ? firstRetryMs : std::min(2 * retryMs_, lastRetryMs);
    timer_->setSingleShot(true);
    timer_->start(retryMs_);
}

// ---------------------------------------------------------------- SQLite

void ChainsWatcher::readCounter() {
    if (!connection_ || (counter_ >= 0 && mayRead && !mayRead()))
        return;
    qint64 now = -1;
    ++counterReads_;
    try {
        QSqlQuery q(connection_->link().readWrite());
        if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next())
            now = q.value(0).toLongLong();
    } catch (const platform::DatabaseError&) {
        // The file went (ConnectionLostError): told below, and read again at the next turn.
    }
    if (now < 0) {
        setLost(true);
        return;
    }
    const bool wasLost = lost_;
    setLost(false);
    if ((counter_ >= 0 && now != counter_) || wasLost) {
        counter_ = now;
        Q_EMIT changed();
        return;
    }
    counter_ = now;
}

void ChainsWatcher::setLost(bool lost) {
    if (lost_ == lost)
        return;
    lost_ = lost;
    Q_EMIT lostChanged(lost);
}
