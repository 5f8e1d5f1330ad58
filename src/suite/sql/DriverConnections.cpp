#include "suite/sql/DriverConnections.h"

#include "suite/sql/NativeHandle.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/PgOutreach.h"
#include "suite/sql/PgReader.h"
#include "suite/sql/PostgresServer.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/SqliteReader.h"
#include "suite/sql/SqliteUnicodeFunctions.h"

#include <QFile>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

[[noreturn]] void openFailed(const QSqlError& error) {
    throw platform::DatabaseError(QStringLiteral("No se pudo abrir la base de datos: ") + error.text());
}

bool fileIdentity(const QString& file, quint64& device, quint64& inode) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// A URI that never creates the file: a mistyped path must not become a new, empty database.
QString sqliteUri(const QString& file, const char* mode) {
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") +
           QLatin1String(mode);
}

// Several workstations may share the file: a connection waits for another's write instead of failing
// at once, up to `boundMs` (passed as the pointer). SQLite's own wait backs off to one try every 100 ms,
// so with many writers a long waiter kept missing the moments the file was free, which newcomers, still
// trying every few milliseconds, took: 10 of 1,600 saves from 32 workstations waited past the bound.
// Here it is the other way round: a waiter tries the more often the longer it has waited (from every
// 16 ms to every millisecond after one second), so the file goes roughly in the order the waits began.
int waitForWriter(void* boundMs, int attempt) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        since = now;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    if (waited >= reinterpret_cast<std::intptr_t>(boundMs))
        return 0;
    sqlite3_sleep(int(std::max<std::int64_t>(1, 16 - waited / 64)));
    return 1;
}

QSqlDatabase addSqlite(const QString& name, const QString& file, bool readOnly, qint64 waitMs) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(sqliteUri(file, readOnly ? "ro" : "rw"));
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY")
                                  : QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open())
        openFailed(db.lastError());
    if (auto* handle = static_cast<sqlite3*>(nativeHandle(db, {"sqlite3*"})))
        sqlite3_busy_handler(handle, &waitForWriter, reinterpret_cast<void*>(std::intptr_t(waitMs)));
    registerSqliteUnicodeFunctions(db);
    return db;
}

// Several workstations share the file through the write-ahead log. Switching a file to it needs the
// file to itself for a moment, which the busy timeout does not wait for: workstations opening at once
// try again for as long as that timeout. A file the user may only read keeps its journal: it still
// reads, and the database itself refuses every save.
void useWriteAheadLog(QSqlDatabase& db, const SqlDialect& dialect) {
    QSqlQuery wal(db);
    for (int waited = 0;; waited += 20) {
        if (wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            wal.finish(); // a statement left on its row keeps the file locked
            return;
        }
        if (dialect.isReadOnlyViolation(wal.lastError()))
            return;
        if (waited >= 5000)
            openFailed(wal.lastError());
        QThread::msleep(20);
    }
}

// A superuser reaches the server's files and programs (COPY ... TO PROGRAM, pg_read_file) from any
// query text: the module works with clerk logins only.
void refuseSuperuser(QSqlDatabase& db, const QString& user) {
    const char* superuser = PQparameterStatus(pgConnectionOf(db), "is_superuser");
    if (!superuser || qstrcmp(superuser, "on") != 0 ||
        qEnvironmentVariable("WX_ALLOW_SUPERUSER") == QLatin1String("1"))
        return;
    db.close();
    throw platform::DatabaseError(
        QStringLiteral(
            "El usuario %1 es superusuario de PostgreSQL y el módulo no trabaja con superusuarios: "
            "entre con el usuario de empleado que le asignaron (vea docs/site-setup.md).")
            .arg(user));
}

const char* const kReadOnlySettings[] = {"default_transaction_read_only", "in_hot_standby"};

// Client text runs with the login's rights: a function that opens a connection or a file would take
// it past the read-only transaction and the company policies (wxsetup's schema step takes them away).
void refuseOutreach(QSqlDatabase& db) {
    const char* superuser = PQparameterStatus(pgConnectionOf(db), "is_superuser");
    if (superuser && qstrcmp(superuser, "on") == 0)
        return; // development only: a superuser reaches the server whatever it is given
    QStringList callable;
    try {
        callable = outreachFunctions(db);
    } catch (const std::runtime_error& e) {
        db.close();
        throw platform::DatabaseError(QStringLiteral("No se pudo abrir la base de datos: ") +
                                      QString::fromUtf8(e.what()));
    }
    if (callable.isEmpty())
        return;
    db.close();
    throw platform::DatabaseError(
        QStringLiteral("El usuario puede ejecutar la función %1, que abre conexiones o archivos del servidor "
                       "desde una consulta: el módulo no trabaja así. El administrador debe quitársela "
                       "(«wxsetup ... schema», vea docs/site-setup.md).")
            .arg(callable.first()));
}

} // namespace

void DriverConnections::setStatementHook(StatementHook hook) {
    statement_hook::set(std::move(hook));
}

DriverConnections::DriverConnections(const SqlDialect& dialect, const QString& name, SqlTraffic& traffic)
    : dialect_(dialect)
    , traffic_(traffic)
    , name_(name) {}

std::unique_ptr<DriverConnections>
DriverConnections::open(const SessionValues& session, const QString& connectionName, SqlTraffic& traffic) {
    const QString protocol = session.protocol.trimmed().toLower();
    if (protocol == QLatin1String("sqlite")) {
        std::unique_ptr<DriverConnections> link(
            new DriverConnections(SqlDialect::forDriver(QStringLiteral("QSQLITE")), connectionName, traffic));
        link->openSqlite(session);
        return link;
    }
    if (protocol == QLatin1String("postgresql")) {
        std::unique_ptr<DriverConnections> link(
            new DriverConnections(SqlDialect::forDriver(QStringLiteral("QPSQL")), connectionName, traffic));
        link->openPostgres(session);
        return link;
    }
    throw platform::DatabaseError(QStringLiteral("Protocolo de conexión desconocido: ") + session.protocol);
}

void DriverConnections::openSqlite(const SessionValues& session) {
    file_ = session.server;
    if (!fileIdentity(file_, device_, inode_))
        throw platform::DatabaseError(QStringLiteral("No existe la base de datos: ") + file_);
    QSqlDatabase db = addSqlite(name_, file_, false, bounds_.saveWaitMs);
    useWriteAheadLog(db, dialect_);
    readOnlyName_ = name_ + QStringLiteral("-ro");
    QSqlDatabase ro = addSqlite(readOnlyName_, file_, true, bounds_.saveWaitMs);
    traffic_.note(2, 2); // the journal mode and the catalogue
    try {
        catalog_.load(ro);
        widths_ = {catalog_.widestValueBytes(ro), catalog_.widestTextBytes()};
        traffic_.note(catalog_.unsizedColumns(), catalog_.unsizedColumns());
    } catch (const SqlFailure& f) {
        throw platform::DatabaseError(QStringLiteral("No se pudo leer el esquema de la base de datos: ") +
                                      f.error().text());
    }
    guard_.install(ro, bounds_, widths_); // the catalogue reads what client text may not
}

void DriverConnections::openPostgres(const SessionValues& session) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    // Row security on, over any setting a login gave itself: ALTER ROLE ... SET row_security = off made
    // every later read of a clerk fail.
    applyPostgresServer(db, session.server,
                        QStringLiteral("connect_timeout=10;options='-c row_security=on'"));
    db.setDatabaseName(session.alias);
    db.setUserName(session.user);
    db.setPassword(session.password);
    const bool opened = db.open();
    db.setPassword(QString()); // libpq keeps what it needs; Qt need not hold a copy
    if (!opened)
        openFailed(db.lastError());
    refuseSuperuser(db, session.user);
    refuseOutreach(db);
    traffic_.note(1, 1);
    // Date-times travel as local times: the session must read and write them in the same zone.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
        q.addBindValue(QString::fromUtf8(zone));
        q.exec();
        traffic_.note(1, 3); // Qt's driver prepares, executes and deallocates: three turns
    }
}

DriverConnections::~DriverConnections() {
    closeAll();
}

void DriverConnections::closeAll() const {
    for (const QString& name : {name_, readOnlyName_}) {
        if (name.isEmpty())
            continue;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase DriverConnections::readWrite() const {
    if (reopenPending_)
        reopenSqlite();
    return QSqlDatabase::database(name_, false);
}

platform::DataPacket DriverConnections::read(const QString& text, const QVector<QVariant>& values,
                                             bool insideWrite) const {
    if (dialect_.isPostgres())
        return readPostgres(readWrite(), dialect_.beginReadOnly(), text, values, bounds_, insideWrite);
    return readSqlite(QSqlDatabase::database(readOnlyName_, false), text, values, catalog_, guard_);
}

const TableShape& DriverConnections::shape(const QString& table) {
    const auto it = shapes_.constFind(table.toUpper());
    if (it != shapes_.constEnd())
        return *it;
    const QSqlDatabase db = readWrite();
    const QString name = dialect_.catalogName(table);
    const QSqlRecord record = db.record(name);
    const QSqlIndex key = db.primaryIndex(name);
    traffic_.note(2, 2);
    if (record.isEmpty() && dialect_.isConnectionLost(db, db.lastError()))
        throw SqlFailure(db.lastError());
    if (record.isEmpty())
        throw platform::DatabaseError(QStringLiteral("La tabla %1 no existe").arg(table));
    if (key.isEmpty())
        throw platform::DatabaseError(QStringLiteral("La tabla %1 no tiene llave primaria").arg(table));
    TableShape shape{name, {}, {}};
    for (int i = 0; i < record.count(); ++i)
        shape.columns << record.fieldName(i);
    for (int i = 0; i < key.count(); ++i)
        shape.key << key.fieldName(i);
    return *shapes_.insert(table.toUpper(), shape);
}

void DriverConnections::reopenBeforeNextWrite() {
    reopenPending_ = !dialect_.isPostgres();
}

void DriverConnections::reopenSqlite() const {
    reopenPending_ = false;
    // Both connections go: while either is open, the process keeps the file's shared-memory index as
    // the first connection opened it, read-only.
    closeAll();
    try {
        QSqlDatabase db = addSqlite(name_, file_, false, bounds_.saveWaitMs);
        useWriteAheadLog(db, dialect_);
        guard_.install(addSqlite(readOnlyName_, file_, true, bounds_.saveWaitMs), bounds_,
                       widths_); // as the first one
    } catch (const platform::DatabaseError&) {
        // The file cannot be opened now: the next operation reports it through the closed connection.
    }
}

bool DriverConnections::stillReachable() const {
    if (dialect_.isPostgres())
        return true;
    quint64 device = 0;
    quint64 inode = 0;
    return fileIdentity(file_, device, inode) && device == device_ && inode == inode_;
}

bool DriverConnections::refusesWrites() const {
    const QSqlDatabase db = readWrite();
    if (dialect_.isPostgres()) {
        // Both settings are reported by the server at connection time: no round trip.
        PGconn* conn = pgConnectionOf(db);
        return conn && std::any_of(std::begin(kReadOnlySettings), std::end(kReadOnlySettings),
                                   [conn](const char* name) {
                                       const char* value = PQparameterStatus(conn, name);
                                       return value && qstrcmp(value, "on") == 0;
                                   });
    }
    auto* handle = static_cast<sqlite3*>(nativeHandle(db, {"sqlite3*"}));
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}
