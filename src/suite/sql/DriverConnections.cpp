#include "suite/sql/DriverConnections.h"

#include "suite/sql/NativeHandle.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/ConnectionMessages.h"
#include "suite/sql/PgDriver.h"
#include "suite/sql/PgOutreach.h"
#include "suite/sql/PgReader.h"
#include "suite/sql/PostgresServer.h"
#include "suite/sql/SiteLayout.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/SqlTokens.h"
#include "suite/sql/SqliteReader.h"
#include "suite/sql/SqliteUnicodeFunctions.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The engine's own words (English, from libpq) go to the details only.
[[noreturn]] void openFailed(const QSqlError& error) {
    const QString engineText = error.text().trimmed();
    throw platform::DatabaseError(openFailedMessage(engineText), engineText);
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

// The tables every chain database has. A file without them (another program's database, or no database
// at all) is refused on a connection that only reads, before the write-ahead-log switch changes it.
const QStringList kChainTables = {QStringLiteral("GN_EMPRE"), QStringLiteral("GN_UEMPR"),
                                  QStringLiteral("BI_EMPLE"), QStringLiteral("NM_CONTR"),
                                  QStringLiteral("NM_TIVAR")};

// Refuses a file without them, and returns its layout version, read with its tables where it has the
// table of versions (1 otherwise).
int readChainFile(const QString& name, const QString& file) {
    QStringList missing = kChainTables;
    bool readable = false;
    int layout = 1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqliteUri(file, "ro"));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        const QString tables =
            QStringLiteral("SELECT UPPER(name), NULL FROM sqlite_master WHERE type = 'table'");
        QSqlQuery q(db);
        readable = db.open() && (q.exec(tables + QStringLiteral(" UNION ALL SELECT NULL, MAX(VER_ESQU) FROM "
                                                                "GN_ESQUE")) ||
                                 q.exec(tables));
        while (readable && q.next()) {
            if (q.value(0).isNull())
                layout = q.value(1).toInt();
            else
                missing.removeAll(q.value(0).toString());
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    const QString needs =
        QStringLiteral("Abra la base de datos de cadenas de traslados de la empresa: un archivo "
                       "SQLite con las tablas %1 (el programa wxsetup la prepara con «wxsetup "
                       "--protocol sqlite --server ARCHIVO schema»). El archivo no se cambió.")
            .arg(kChainTables.join(QStringLiteral(", ")));
    if (!readable)
        throw platform::DatabaseError(
            QStringLiteral("El archivo «%1» no es una base de datos SQLite. ").arg(file) + needs);
    if (!missing.isEmpty())
        throw platform::DatabaseError(
            QStringLiteral("El archivo «%1» no es una base de datos de cadenas de traslados: le faltan las "
                           "tablas %2. ")
                .arg(file, missing.join(QStringLiteral(", "))) +
            needs);
    return layout;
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

// Row security on, over any setting a login gave itself, and the link as every connection holds it.
QString postgresConnectOptions() {
    QStringList options{QStringLiteral("options='-c row_security=on'")};
    for (const auto& [keyword, value] : postgresLinkKeywords())
        options << QString::fromLatin1(keyword + '=' + value);
    return options.join(QLatin1Char(';'));
}

const char* const kReadOnlySettings[] = {"default_transaction_read_only", "in_hot_standby"};

bool isSuperuser(QSqlDatabase& db) {
    const char* superuser = PQparameterStatus(pgConnectionOf(db), "is_superuser");
    return superuser && qstrcmp(superuser, "on") == 0;
}

// The layout the module works with, and no function that opens a connection or a file within the
// login's reach: client text runs with the login's rights, and such a function would take it past the
// read-only transaction and the company policies (wxsetup's schema step takes them away).
// Asked once the first read's check failed: it says why and closes the connection.
void refuseSite(QSqlDatabase& db) {
    PgSiteState site;
    try {
        site = pgSiteState(db);
    } catch (const std::runtime_error& e) {
        db.close();
        throw platform::DatabaseError(QStringLiteral("No se pudo abrir la base de datos: ") +
                                      QString::fromUtf8(e.what()));
    }
    try {
        refuseOtherLayout(site.layout);
    } catch (const platform::DatabaseError&) {
        db.close();
        throw;
    }
    if (site.outreach.isEmpty() || isSuperuser(db))
        return; // development only: a superuser reaches the server whatever it is given
    db.close();
    throw platform::DatabaseError(
        QStringLiteral("El usuario puede ejecutar la función %1, que abre conexiones o archivos del servidor "
                       "desde una consulta: el módulo no trabaja así. El administrador debe quitársela "
                       "(«wxsetup ... schema», vea docs/site-setup.md).")
            .arg(site.outreach.first()));
}

// The read `read` with its `bound` values taken from the row `row` chooses of `source`, read again as a
// sub-query: its other values keep their order, the source's follow them, then the chosen row's value.
// Empty when the source is no single query or a value or column cannot be bound.
std::optional<PgRead> boundRead(const PgRead& read, const PgRead& source, const QVector<FirstRowValue>& bound,
                                const SourceRow& row) {
    const auto placeholder = [](const SqlToken& t, qsizetype count) -> int {
        if (t.kind != SqlToken::Kind::Word || t.text.size() < 2 || t.text.front() != u'$')
            return -1;
        bool ok = false;
        const int n = t.text.mid(1).toInt(&ok);
        return ok && n >= 1 && n <= count ? n : -1;
    };
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const SqlTokens sourceTokens = sqlTokens(source.text, SqlComments::Nested);
    if (!sqlIsSingleQuery(sourceTokens))
        return std::nullopt;
    QHash<int, QString> columnOf; // 1-based placeholder -> column
    for (const FirstRowValue& b : bound) {
        if (b.value < 0 || b.value >= read.values.size() || !plainName.match(b.column).hasMatch())
            return std::nullopt;
        columnOf.insert(b.value + 1, b.column);
    }
    const bool chosen = !row.value.isNull();
    if (chosen && !plainName.match(row.column).hasMatch())
        return std::nullopt;
    PgRead out;
    QVector<int> renumbered(read.values.size() + 1, 0);
    for (int k = 1; k <= read.values.size(); ++k)
        if (!columnOf.contains(k)) {
            out.values << read.values.at(k - 1);
            renumbered[k] = int(out.values.size());
        }
    const int offset = int(out.values.size());
    QString sub;
    for (const SqlToken& t : sourceTokens) {
        const int n = placeholder(t, source.values.size());
        sub += n > 0 ? QStringLiteral("$%1").arg(offset + n) : t.text.toString();
    }
    out.values += source.values;
    if (chosen)
        out.values << row.value.toString();
    const auto firstRow = [&](const QString& column) {
        const QString first =
            QStringLiteral("(SELECT wx_first.%1 FROM (%2) wx_first LIMIT 1)").arg(column, sub);
        if (!chosen)
            return first;
        return QStringLiteral(
                   "COALESCE((SELECT wx_first.%1 FROM (%2) wx_first WHERE CAST(wx_first.%3 AS text) = $%4 "
                   "LIMIT 1), %5)")
            .arg(column, sub, row.column)
            .arg(out.values.size())
            .arg(first);
    };
    for (const SqlToken& t : sqlTokens(read.text, SqlComments::Nested)) {
        const int n = placeholder(t, read.values.size());
        if (n < 0)
            out.text += t.text;
        else if (columnOf.contains(n))
            out.text += firstRow(columnOf.value(n));
        else
            out.text += QStringLiteral("$%1").arg(renumbered[n]);
    }
    return out;
}

// The row of `source` that `row` chooses, as the server chose it; null without rows.
const QVector<QVariant>* chosenRow(const platform::DataPacket& source, const SourceRow& row) {
    if (source.rows.empty())
        return nullptr;
    const int column = row.value.isNull() ? -1 : source.columnIndex(row.column);
    for (const QVector<QVariant>& values : source.rows)
        if (column >= 0 && !values.value(column).isNull() &&
            values.value(column).toString() == row.value.toString())
            return &values;
    return &source.rows.front();
}

// The values of `read` as the row of `source` that `row` chooses gives them, in the types `read` holds;
// false when there is no such row or a value is null or of another kind.
bool takeFirstRow(PgRead& read, const std::optional<platform::DataPacket>& source,
                  const QVector<FirstRowValue>& bound, const SourceRow& row) {
    const QVector<QVariant>* chosen = source ? chosenRow(*source, row) : nullptr;
    if (!chosen)
        return false;
    for (const FirstRowValue& b : bound) {
        const int column = source->columnIndex(b.column);
        if (column < 0)
            return false;
        QVariant value = chosen->value(column);
        if (value.isNull() || !value.convert(read.values.at(b.value).metaType()))
            return false;
        read.values[b.value] = value;
    }
    return true;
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
    refuseOtherLayout(readChainFile(name_ + QStringLiteral("-check"), file_));
    QSqlDatabase db = addSqlite(name_, file_, false, bounds_.saveWaitMs);
    useWriteAheadLog(db, dialect_);
    readOnlyName_ = name_ + QStringLiteral("-ro");
    QSqlDatabase ro = addSqlite(readOnlyName_, file_, true, bounds_.saveWaitMs);
    traffic_.note(3, 3); // the file's tables, the journal mode and the catalogue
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
    // Our own driver: nothing is sent after the login, and nothing the module relies on is kept in the
    // session (each read sets what it needs inside its transaction), so a pooler may share the server.
    auto* driver = new PgDriver;
    driver->setBeforeStatement([this] {
        receiveInFlight();
        // A statement before any read, outside a transaction: the check goes first, on its own. Inside
        // one (a save's, which sends no client text) it waits for the next read.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (siteUnchecked_ && PQtransactionStatus(pgConnectionOf(db)) == PQTRANS_IDLE) {
            siteUnchecked_ = false;
            traffic_.note(1, 1);
            refuseSite(db);
        }
    });
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
    // Row security on, over any setting a login gave itself: ALTER ROLE ... SET row_security = off made
    // every later read of a clerk fail. (Each read sets it again inside its transaction, for a pooler
    // that passes no options.)
    applyPostgresServer(db, session.server, postgresConnectOptions());
    db.setDatabaseName(session.alias);
    db.setUserName(session.user);
    db.setPassword(session.password);
    const bool opened = db.open();
    db.setPassword(QString()); // libpq keeps what it needs; Qt need not hold a copy
    if (!opened)
        openFailed(db.lastError());
    refuseSuperuser(db, session.user);
    // The site is checked in the first read's transaction, before anything of it runs; a superuser
    // (development only) reaches the server whatever it is given, so only its layout is checked.
    siteUnchecked_ = true;
    superuser_ = isSuperuser(db);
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
    // Whoever takes the read-write connection may write on it: answers read before may not hold after.
    receiveInFlight();
    kept_.clear();
    early_.reset();
    return QSqlDatabase::database(name_, false);
}

pg_conn* DriverConnections::pgLink() const {
    return pgConnectionOf(QSqlDatabase::database(name_, false));
}

// Counted here, not by the runner: reads sent together share one round trip, and an answer read ahead
// costs none when it is taken.
platform::DataPacket DriverConnections::read(const QString& text, const QVector<QVariant>& values,
                                             bool insideWrite) const {
    if (dialect_.isPostgres())
        return readFrame({text, values}, insideWrite);
    traffic_.note(1, 1);
    return readSqlite(QSqlDatabase::database(readOnlyName_, false), text, values, catalog_, guard_);
}

bool DriverConnections::answerReady(const QString& text, const QVector<QVariant>& values,
                                    bool insideWrite) const {
    if (!dialect_.isPostgres() || insideWrite)
        return true;
    const PgRead read{text, values};
    if (early_ && early_->first.text == text && early_->first.values == values)
        return true;
    if (inFlight_) // on its way: the read waits only for what is left of its round trip
        return true;
    try {
        const QString guard = pendingGuard();
        traffic_.note(5 + (guard.isEmpty() ? 0 : 1), 1);
        inFlight_ = std::make_unique<PgReadFrame>(pgLink(), dialect_.beginReadOnly(),
                                                  std::vector<PgRead>{read}, bounds_, false, guard);
    } catch (const SqlFailure&) {
        return true; // the read itself tells what is wrong
    }
    return false;
}

void DriverConnections::receiveInFlight() const {
    if (!inFlight_)
        return;
    const std::unique_ptr<PgReadFrame> frame = std::move(inFlight_);
    frame->receive();
    PgReadFrame::close(pgLink(), frame->unlocked(), false);
    settleGuard(*frame);
    try {
        std::vector<std::optional<platform::DataPacket>> answers = frame->answers();
        early_.emplace(frame->reads().front(), std::move(*answers.front()));
    } catch (const SqlFailure&) {
        early_.reset(); // asked for again, the read tells its failure itself
    }
}

QString DriverConnections::pendingGuard() const {
    return siteUnchecked_ ? siteGuard(!superuser_) : QString();
}

void DriverConnections::settleGuard(const PgReadFrame& frame) const {
    if (!frame.guarded() || !siteUnchecked_)
        return;
    if (!frame.guardFailed()) {
        siteUnchecked_ = false;
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    traffic_.note(1, 1);
    refuseSite(db); // else the frame's failure is told as a read's
}

// The frame, sent at once even with a read on its way: the server answers that one first.
std::vector<std::optional<platform::DataPacket>> DriverConnections::sendAndReceive(std::vector<PgRead> frame,
                                                                                   bool insideWrite) const {
    pg_conn* conn = pgLink();
    const std::unique_ptr<PgReadFrame> before = std::move(inFlight_);
    std::unique_ptr<PgReadFrame> asked;
    try {
        asked = std::make_unique<PgReadFrame>(conn, dialect_.beginReadOnly(), frame, bounds_, insideWrite,
                                              pendingGuard());
    } catch (...) {
        if (before) {
            before->receive();
            PgReadFrame::close(conn, before->unlocked(), false);
        }
        throw;
    }
    if (before)
        before->receive();
    asked->receive();
    PgReadFrame::close(conn, (!before || before->unlocked()) && asked->unlocked(), insideWrite);
    if (before)
        settleGuard(*before);
    settleGuard(*asked);
    if (before && !before->failed()) {
        early_.emplace(before->reads().front(), std::move(*before->answers().front()));
    } else if (before && asked->failed()) {
        // The read ahead may have left its transaction failed for the one behind it: ask again alone.
        return readPostgres(QSqlDatabase::database(name_, false), dialect_.beginReadOnly(), frame, bounds_,
                            insideWrite);
    }
    return asked->answers();
}

bool DriverConnections::isKept(const PgRead& read) const {
    return std::any_of(kept_.begin(), kept_.end(), [&](const auto& kept) {
        return kept.first.text == read.text && kept.first.values == read.values;
    });
}

void DriverConnections::readAhead(const QString& text, const QVector<QVariant>& values) {
    if (dialect_.isPostgres() && !isKept({text, values}))
        ahead_.push_back({{text, values}, std::nullopt, {}});
}

std::optional<platform::DataPacket> DriverConnections::takeAnswered(const QString& text,
                                                                    const QVector<QVariant>& values) const {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->first.text == text && it->first.values == values) {
            platform::DataPacket packet = std::move(it->second);
            kept_.erase(it);
            return packet;
        }
    return std::nullopt;
}

void DriverConnections::readAheadAfter(const QString& sourceText, const QVector<QVariant>& sourceValues,
                                       const QString& text, const QVector<QVariant>& values,
                                       const QVector<FirstRowValue>& bound, const SourceRow& row) {
    const PgRead source{sourceText, sourceValues};
    if (dialect_.isPostgres() && !isKept(source))
        ahead_.push_back({{text, values}, source, bound, false, row});
}

platform::DataPacket DriverConnections::readFrame(const PgRead& asked, bool insideWrite) const {
    if (!insideWrite) {
        if (std::optional<platform::DataPacket> kept = takeAnswered(asked.text, asked.values))
            return std::move(*kept);
        if (inFlight_ && inFlight_->reads().front().text == asked.text &&
            inFlight_->reads().front().values == asked.values)
            receiveInFlight();
        if (early_ && early_->first.text == asked.text && early_->first.values == asked.values) {
            platform::DataPacket packet = std::move(early_->second);
            early_.reset();
            return packet;
        }
    }
    // Each read of the frame as the server runs it, and as its answer is kept; a read whose values come
    // from an earlier one's first row goes only behind that one.
    std::vector<PgRead> frame{asked};
    std::vector<Ahead> keys{{asked, std::nullopt, {}}};
    std::vector<int> sourceAt{-1};
    for (Ahead& a : ahead_) {
        int at = -1;
        if (a.source) {
            for (size_t j = 0; j < keys.size() && at < 0; ++j)
                if (keys[j].read.text == a.source->text && keys[j].read.values == a.source->values)
                    at = int(j);
            std::optional<PgRead> bound =
                at < 0 ? std::nullopt : boundRead(a.read, frame[size_t(at)], a.bound, a.row);
            if (!bound)
                continue;
            frame.push_back(std::move(*bound));
        } else {
            frame.push_back(a.read);
        }
        keys.push_back(std::move(a));
        sourceAt.push_back(at);
    }
    ahead_.clear();
    shapesAhead_ = false;
    kept_.clear();
    // Begin read-only (a savepoint inside a save), its settings, the statements, the rollback and the
    // locks' release, pipelined; the login's check with the first.
    traffic_.note(4 + int(frame.size()) + (pendingGuard().isEmpty() ? 0 : 1), 1);
    std::vector<std::optional<platform::DataPacket>> answers = sendAndReceive(frame, insideWrite);
    std::vector<bool> keep(answers.size(), false);
    for (size_t i = 1; i < answers.size(); ++i)
        keep[i] =
            answers[i] &&
            (keys[i].shapes ||
             (!insideWrite && (sourceAt[i] < 0 || takeFirstRow(keys[i].read, answers[size_t(sourceAt[i])],
                                                               keys[i].bound, keys[i].row))));
    for (size_t i = 1; i < answers.size(); ++i) {
        if (!keep[i])
            continue;
        if (keys[i].shapes)
            keepShapes(*answers[i]);
        else
            kept_.emplace_back(std::move(keys[i].read), std::move(*answers[i]));
    }
    return std::move(*answers.front());
}

namespace {

// Columns and primary-key positions of tables, in the catalogue's order, as (table, column, position).
const QString kShapesQuery = QStringLiteral(
    "SELECT c.relname, a.attname, k.ord FROM pg_catalog.pg_class c "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
    "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary "
    "LEFT JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) ON k.attnum = a.attnum "
    "WHERE pg_catalog.pg_table_is_visible(c.oid) AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
    "AND c.relname IN (%1) ORDER BY c.relname, a.attnum");

QString shapesQuery(int tables) {
    QStringList marks;
    for (int i = 1; i <= tables; ++i)
        marks << QStringLiteral("$%1").arg(i);
    return kShapesQuery.arg(marks.join(QStringLiteral(", ")));
}

} // namespace

void DriverConnections::readShapesAhead(const QStringList& tables) {
    QVector<QVariant> names;
    for (const QString& table : tables)
        if (!shapes_.contains(table.toUpper()))
            names << dialect_.catalogName(table);
    if (!dialect_.isPostgres() || names.isEmpty() || shapesAhead_)
        return;
    shapesAhead_ = true;
    ahead_.push_back({{shapesQuery(int(names.size())), names}, std::nullopt, {}, true});
}

void DriverConnections::keepShapes(const platform::DataPacket& catalogue) const {
    QMap<QString, QMap<qint64, QString>> keys;
    QMap<QString, TableShape> shapes;
    for (const QVector<QVariant>& row : catalogue.rows) {
        const QString table = row.at(0).toString();
        TableShape& shape = shapes[table];
        shape.table = table;
        shape.columns << row.at(1).toString();
        if (!row.at(2).isNull())
            keys[table].insert(row.at(2).toLongLong(), row.at(1).toString());
    }
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        it->key = keys.value(it.key()).values();
        shapes_.insert(it.key().toUpper(), *it);
    }
}

const TableShape& DriverConnections::shape(const QString& table, bool insideWrite) {
    const auto it = shapes_.constFind(table.toUpper());
    if (it != shapes_.constEnd())
        return *it;
    TableShape shape = dialect_.isPostgres() ? postgresShape(dialect_.catalogName(table), insideWrite)
                                             : sqliteShape(dialect_.catalogName(table));
    if (shape.columns.isEmpty())
        throw platform::DatabaseError(QStringLiteral("La tabla %1 no existe").arg(table));
    if (shape.key.isEmpty())
        throw platform::DatabaseError(QStringLiteral("La tabla %1 no tiene llave primaria").arg(table));
    return *shapes_.insert(table.toUpper(), shape);
}

TableShape DriverConnections::sqliteShape(const QString& name) const {
    const QSqlDatabase db = readWrite();
    const QSqlRecord record = db.record(name);
    const QSqlIndex key = db.primaryIndex(name);
    traffic_.note(2, 2);
    if (record.isEmpty() && dialect_.isConnectionLost(db, db.lastError()))
        throw SqlFailure(db.lastError());
    TableShape shape{name, {}, {}};
    for (int i = 0; i < record.count(); ++i)
        shape.columns << record.fieldName(i);
    for (int i = 0; i < key.count(); ++i)
        shape.key << key.fieldName(i);
    return shape;
}

// The columns and the primary key's in one read of the catalogue.
TableShape DriverConnections::postgresShape(const QString& name, bool insideWrite) const {
    keepShapes(read(shapesQuery(1), {name}, insideWrite));
    return shapes_.value(name.toUpper(), TableShape{name, {}, {}});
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
