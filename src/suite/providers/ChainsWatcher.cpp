#include "suite/providers/ChainsWatcher.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/ChainsChannel.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/session/SessionValues.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/PgReader.h"
#include "suite/sql/PgSnapshot.h"
#include "suite/sql/PostgresServer.h"

#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <libpq-fe.h>
#include <utility>
#include <vector>

namespace {

constexpr int firstRetryMs = 250;
constexpr int lastRetryMs = 4000;

// The link held as the module's own connection holds it. Throws
// platform::DatabaseError for a server setting that names no server.
QList<std::pair<QByteArray, QByteArray>> listenerKeywords(const SessionValues& session) {
    QList<std::pair<QByteArray, QByteArray>> keywords = postgresServerKeywords(session.server);
    keywords += {{"dbname", session.alias.toUtf8()},
                 {"user", session.user.toUtf8()},
                 {"password", session.password.toUtf8()}};
    keywords += postgresLinkKeywords();
    return keywords;
}

QStringList sessionKey(const SessionValues& session, const QVariant& company) {
    return {session.server, session.alias, session.user, company.toString()};
}

// The server's snapshot: sent with the first read, before the list's, and by the prepared listener once
// its LISTEN committed.
const QString kSnapshotQuery = QStringLiteral("SELECT pg_catalog.pg_current_snapshot()::text");

std::function<void()>& beforeListenHook() {
    static std::function<void()> hook;
    return hook;
}

// One statement in a pipeline of its own transactions (each ends at its sync); its one result, which
// the caller clears, or null.
PGresult* pipelined(PGconn* conn) {
    PGresult* result = PQgetResult(conn);
    PGresult* rest = nullptr;
    while ((rest = PQgetResult(conn)) != nullptr) // past the statement's end, up to the sync
        PQclear(rest);
    if (PGresult* sync = PQgetResult(conn))
        PQclear(sync);
    return result;
}

// The LISTEN and, once its transaction committed and it is in force, the server's snapshot, in one
// round trip; the snapshot's text or none.
std::optional<QString> listenThenSnapshot(PGconn* conn, const QByteArray& listen) {
    const QByteArray snapshot = kSnapshotQuery.toLatin1();
    if (!PQenterPipelineMode(conn))
        return std::nullopt;
    const bool sent =
        PQsendQueryParams(conn, listen.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
        PQpipelineSync(conn) &&
        PQsendQueryParams(conn, snapshot.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
        PQpipelineSync(conn);
    std::optional<QString> taken;
    if (sent) {
        PGresult* listened = pipelined(conn);
        PGresult* read = pipelined(conn);
        if (PQresultStatus(listened) == PGRES_COMMAND_OK && PQresultStatus(read) == PGRES_TUPLES_OK &&
            PQntuples(read) == 1)
            taken = QString::fromLatin1(PQgetvalue(read, 0, 0));
        PQclear(listened);
        PQclear(read);
    }
    return PQexitPipelineMode(conn) ? taken : std::nullopt;
}

// A connection listening through `listen`, or null; with `snapshot`, the snapshot taken once the LISTEN
// is in force.
pg_conn* connectAndListen(const QList<std::pair<QByteArray, QByteArray>>& keywords, const QByteArray& listen,
                          QString* snapshot = nullptr, const std::function<void()>& beforeListen = {}) {
    std::vector<const char*> names;
    std::vector<const char*> values;
    for (const auto& [name, value] : keywords) {
        names.push_back(name.constData());
        values.push_back(value.constData());
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(names.data(), values.data(), 0);
    bool listening = PQstatus(conn) == CONNECTION_OK;
    if (listening && beforeListen)
        beforeListen();
    if (listening && snapshot) {
        const std::optional<QString> taken = listenThenSnapshot(conn, listen);
        listening = taken.has_value();
        *snapshot = taken.value_or(QString());
    } else if (listening) {
        PGresult* result = PQexec(conn, listen.constData());
        listening = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    if (listening)
        return conn;
    PQfinish(conn);
    return nullptr;
}

} // namespace

ChainsWatcher::ChainsWatcher(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, [this] { postgres_ ? listen(false) : readCounter(); });
}

ChainsWatcher::~ChainsWatcher() {
    dropListener();
    dropPrepared();
}

void ChainsWatcher::setBeforeListen(std::function<void()> hook) {
    beforeListenHook() = std::move(hook);
}

void ChainsWatcher::prepare(const SessionValues& session, const QVariant& company) {
    dropPrepared();
    if (session.protocol.trimmed().toLower() != QLatin1String("postgresql"))
        return;
    QList<std::pair<QByteArray, QByteArray>> keywords;
    try {
        keywords = listenerKeywords(session);
    } catch (const platform::DatabaseError&) {
        return; // the module's own open tells
    }
    const QVariant watched = std::exchange(company_, company);
    const QByteArray text = listenText();
    company_ = watched;
    preparedFor_ = sessionKey(session, company);
    const int generation = generation_;
    prepared_ = std::async(std::launch::async, [this, keywords, text, generation, hook = beforeListenHook()] {
        Listening l;
        l.conn = connectAndListen(keywords, text, &l.snapshot, hook);
        // This object outlives the thread (dropPrepared waits for it); the call goes with it.
        QMetaObject::invokeMethod(
            this, [this, generation] { preparedArrived(generation); }, Qt::QueuedConnection);
        return l;
    });
}

void ChainsWatcher::dropPrepared() {
    ++generation_;
    if (prepared_.valid())
        if (pg_conn* conn = prepared_.get().conn)
            PQfinish(conn);
    preparedFor_.clear();
    taken_ = arrived_ = beforeRead_ = false;
    before_.reset();
}

bool ChainsWatcher::preparedFor(SDCOMConnection& connection, const QVariant& company) const {
    return prepared_.valid() && preparedFor_ == sessionKey(connection.session(), company);
}

void ChainsWatcher::preparedArrived(int generation) {
    if (generation != generation_)
        return;
    arrived_ = true;
    finishPrepared();
}

void ChainsWatcher::takeSnapshotBefore() {
    beforeRead_ = true;
    if (before_ || !connection_ || !connection_->isOpen())
        return;
    try {
        const std::optional<platform::DataPacket> answer =
            connection_->link().takeAnswered(kSnapshotQuery, {});
        if (answer && !answer->rows.empty())
            before_ = answer->rows.front().value(0).toString();
    } catch (const platform::Error&) {
        // None: the list is read again once the listener is in force.
    }
}

void ChainsWatcher::finishPrepared() {
    if (!taken_ || !arrived_ || !beforeRead_)
        return;
    const Listening l = prepared_.get();
    const std::optional<QString> before = before_;
    dropPrepared();
    listener_ = l.conn;
    connected_ = listener_ != nullptr;
    if (!listener_ || !watchSocket(true)) {
        dropListener();
        retryLater(); // once it listens, changed() follows
        return;
    }
    // A save that committed after the list's read and before the LISTEN is told by nobody.
    if (!before || endedBetween(*before, l.snapshot))
        Q_EMIT changed();
    receive(); // notices that came with the answer
}

void ChainsWatcher::watch(SDCOMConnection& connection, const QVariant& company) {
    const bool same = postgres_ && connection_ == &connection && company_ == company;
    // The list was read since the first watch of the prepared listener: its snapshot is here.
    if (same && taken_) {
        takeSnapshotBefore();
        if (arrived_) // after the open, which may still take what was read with the snapshot
            QMetaObject::invokeMethod(
                this, [this] { finishPrepared(); }, Qt::QueuedConnection);
        return;
    }
    // Already listening for that company on that connection (the first screen started it).
    if (same && listening())
        return;
    const bool prepared = preparedFor(connection, company);
    stopWatching();
    connection_ = &connection;
    company_ = company;
    try {
        postgres_ = connection.link().dialect().isPostgres();
    } catch (const platform::DatabaseError&) {
        return; // not open: nothing to watch
    }
    if (postgres_ && prepared) {
        // Not waited for: the snapshot goes before the list's read, in its round trip.
        taken_ = true;
        connection.link().readAhead(kSnapshotQuery, {});
        return;
    }
    dropPrepared();
    if (postgres_) {
        listen(true);
        return;
    }
    counter_ = -1;
    readCounter(); // where the counter stands now
    timer_->setSingleShot(false);
    timer_->start(sqliteInterval);
}

void ChainsWatcher::stop() {
    dropPrepared();
    stopWatching();
}

void ChainsWatcher::stopWatching() {
    timer_->stop();
    dropListener();
    connection_ = nullptr;
    retryMs_ = 0;
    lost_ = false;
}

// ---------------------------------------------------------------- PostgreSQL

// The first time as the window opens, which waits for its connection anyway: listening before the list
// is read, nothing saved in between goes untold. Again after a loss, without waiting.
void ChainsWatcher::listen(bool wait) {
    timer_->stop();
    dropListener();
    if (!connection_)
        return;
    QList<std::pair<QByteArray, QByteArray>> keywords;
    try {
        keywords = listenerKeywords(connection_->session());
    } catch (const platform::DatabaseError&) {
        retryLater();
        return;
    }
    if (!wait) {
        std::vector<const char*> names;
        std::vector<const char*> values;
        for (const auto& [name, value] : std::as_const(keywords)) {
            names.push_back(name.constData());
            values.push_back(value.constData());
        }
        names.push_back(nullptr);
        values.push_back(nullptr);
        listener_ = PQconnectStartParams(names.data(), values.data(), 0);
        if (!listener_ || PQstatus(listener_) == CONNECTION_BAD) {
            dropListener();
            retryLater();
            return;
        }
        connecting(PGRES_POLLING_WRITING);
        return;
    }
    listener_ = connectAndListen(keywords, listenText());
    const bool listening = listener_ != nullptr;
    connected_ = listening;
    if (!listening || !watchSocket(true)) {
        dropListener();
        retryLater();
    }
}

QByteArray ChainsWatcher::listenText() const {
    // The channel is made of a number: nothing typed reaches this text.
    return "LISTEN \"" + chainsChannel(company_).toLatin1() + '"';
}

// libpq's connection one step at a time, each once its socket is ready: the interface never waits.
void ChainsWatcher::connecting(int polling) {
    if (polling == PGRES_POLLING_OK) {
        startListening();
        return;
    }
    if (polling == PGRES_POLLING_FAILED || !watchSocket(polling == PGRES_POLLING_READING)) {
        dropListener();
        retryLater();
    }
}

void ChainsWatcher::startListening() {
    connected_ = true;
    // Sent without waiting; its answer comes with the socket's next turn.
    if (!PQsendQuery(listener_, listenText().constData()) || PQflush(listener_) != 0 || !watchSocket(true)) {
        dropListener();
        retryLater();
    }
}

// One notifier for each direction, made once per socket and switched on and off: notifiers made and
// dropped on the same socket from inside their own signals missed its next turns.
bool ChainsWatcher::watchSocket(bool read) {
    const int socket = PQsocket(listener_);
    if (socket < 0)
        return false;
    if (!reader_ || reader_->socket() != socket) {
        dropNotifiers();
        reader_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        writer_ = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        for (QSocketNotifier* n : {reader_, writer_})
            connect(n, &QSocketNotifier::activated, this,
                    [this] { connected_ ? receive() : connecting(PQconnectPoll(listener_)); });
    }
    reader_->setEnabled(read);
    writer_->setEnabled(!read);
    return true;
}

void ChainsWatcher::receive() {
    if (!PQconsumeInput(listener_) || PQstatus(listener_) != CONNECTION_OK) {
        dropListener();
        retryLater();
        return;
    }
    while (!PQisBusy(listener_)) {
        PGresult* result = PQgetResult(listener_);
        if (!result)
            break;
        const bool listening = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!listening) {
            dropListener();
            retryLater();
            return;
        }
        // Listening from now on: whatever happened while nobody listened comes with one read.
        retryMs_ = 0;
        if (lost_) {
            setLost(false);
            Q_EMIT changed();
        }
    }
    QList<int> senders;
    while (PGnotify* notice = PQnotifies(listener_)) {
        senders.append(notice->be_pid);
        PQfreemem(notice);
    }
    if (senders.isEmpty())
        return;
    // This workstation's own saves are here already: only other sessions' notices count.
    int own = 0;
    if (connection_ && connection_->isOpen())
        own = PQbackendPID(pgConnectionOf(connection_->link().readWrite()));
    if (std::any_of(senders.begin(), senders.end(), [own](int pid) { return pid != own; }))
        Q_EMIT changed();
}

// Often called from a notifier's own signal: they go once that is over.
void ChainsWatcher::dropNotifiers() {
    for (QSocketNotifier* n : {reader_, writer_}) {
        if (!n)
            continue;
        n->setEnabled(false);
        n->disconnect(this);
        n->deleteLater();
    }
    reader_ = writer_ = nullptr;
}

void ChainsWatcher::dropListener() {
    dropNotifiers();
    if (listener_)
        PQfinish(listener_);
    listener_ = nullptr;
    connected_ = false;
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
