#pragma once
// Suite SQL layer: PgReader.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"
#include "suite/sql/QueryBounds.h"

#include <QSqlDatabase>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;

/// libpq's connection behind a QPSQL connection, or null.
WX_EXPORT pg_conn* pgConnectionOf(const QSqlDatabase& db);

/// True when the text's first word (past blanks, comments and opening parentheses, as PostgreSQL reads
/// them) begins a query: SELECT, WITH, VALUES or TABLE. PREPARE, DEALLOCATE, LOAD, COPY and the other
/// commands whose effects outlive a rollback never reach the server.
bool isPostgresQueryText(const QString& text);

/// One read: a query text and its values ($1, $2, ...).
struct PgRead {
    QString text;
    QVector<QVariant> values;
};

/// Runs reads in one read-only transaction, in one round trip, and returns all their rows; the first is
/// the one asked for, the others are read ahead (an empty answer where one fails or is no query).
///
/// The statements go through libpq's extended protocol, which takes exactly one statement a text: Qt's
/// driver prepares through a plain "PREPARE ... AS <text>" query, in which a text such as
/// "SELECT 1; COMMIT; DELETE ..." would run its extra statements. They are pipelined between the start
/// of a read-only transaction, with the bounds' statement and lock timeouts and the date style the
/// reader reads, and its rollback (which also undoes any setting a text made), followed by the release of
/// every session advisory lock (the module takes none). Rows arrive one at a time, and a result past the
/// row or memory bound is cancelled on the server; a single row whose text is longer than the memory
/// bound is refused by the server before it is sent (the site's wx_refuse_row), since libpq holds a row
/// whole before handing it over. An asked text that is not a query fails with the
/// native code "WX001", one past a bound with "WX002". Inside a write transaction (`insideWrite`) they
/// run between a savepoint and the rollback to it instead, so they neither end that transaction nor
/// leave anything in it. Throws SqlFailure.
///
/// A `guard` query goes before the reads in the same transaction: when it fails, none of them runs (the
/// frame's first failure is then the guard's, see PgReadFrame::guardFailed).
std::vector<std::optional<platform::DataPacket>>
readPostgres(const QSqlDatabase& db, const QString& beginReadOnly, const std::vector<PgRead>& reads,
             const QueryBounds& bounds, bool insideWrite, const QString& guard = {});

/// Reads sent as readPostgres() sends them, whose answers are read later: the link carries them while
/// the program goes on. Frames sent one after another on a connection are received in that order; once
/// every one is received, close() ends the pipeline before anything else uses the connection.
class PgReadFrame {
public:
    /// Sends the reads; throws SqlFailure as readPostgres() does before anything is sent.
    PgReadFrame(pg_conn* conn, const QString& beginReadOnly, std::vector<PgRead> reads,
                const QueryBounds& bounds, bool insideWrite, const QString& guard = {});
    ~PgReadFrame();
    PgReadFrame(const PgReadFrame&) = delete;
    PgReadFrame& operator=(const PgReadFrame&) = delete;

    const std::vector<PgRead>& reads() const { return reads_; }
    /// Waits for the answers and reads them.
    void receive();
    /// After receive(): whether the first read failed (its answers() then throws).
    bool failed() const;
    bool unlocked() const;
    bool guarded() const { return guarded_; }
    /// After receive(): whether a guard was sent and failed (nothing after it ran).
    bool guardFailed() const;
    /// Leaves the pipeline and ends what a failure left open (the frames' rollback and lock release).
    static void close(pg_conn* conn, bool unlocked, bool insideWrite);
    /// After receive() and close(): the answers as readPostgres() returns them.
    std::vector<std::optional<platform::DataPacket>> answers();

private:
    struct State;
    pg_conn* conn_;
    std::vector<PgRead> reads_;
    QueryBounds bounds_;
    std::vector<size_t> sent_;
    bool sendOk_ = false;
    bool guarded_ = false;
    std::unique_ptr<State> state_;
};
