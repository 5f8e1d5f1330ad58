#include "suite/sql/PgReader.h"

#include "suite/sql/PgProtocol.h"

#include "suite/sql/PgDriver.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/NativeHandle.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/SqlTokens.h"

#include <QDateTime>
#include <exception>
#include <libpq-fe.h>
#include <memory>

namespace {

const QByteArray kUnlockAll = QByteArrayLiteral("SELECT pg_advisory_unlock_all()");

// The statement or lock timeout that the bounds set.
bool isTimeout(const PGresult* error) {
    const char* state = PQresultErrorField(error, PG_DIAG_SQLSTATE);
    return state && (qstrcmp(state, "57014") == 0 || qstrcmp(state, "55P03") == 0);
}

// The server's refusal of a row longer than the memory bound (the site's wx_refuse_row).
bool isRowRefused(const PGresult* error) {
    const char* state = PQresultErrorField(error, PG_DIAG_SQLSTATE);
    return state && qstrcmp(state, "WX002") == 0;
}

// libpq hands a row over only once it holds all of it, so a row past the memory bound would be
// received whole before the budget could refuse it: the server refuses it instead, before sending it.
// The text is read through a filter on the length of each row's text form, which calls the site's
// wx_refuse_row only for a row past the bound. A filter over a sub-query keeps the sub-query's order.
// The text first goes alone as the unnamed statement's text: parsed there as one statement, its
// parentheses match, so it cannot close the one around it and leave rows outside the filter.
bool sendBounded(PGconn* conn, const PgRead& read, qint64 maxBytes) {
    const SqlTokens tokens = sqlTokens(read.text, SqlComments::Nested);
    qsizetype end = tokens.size();
    while (end > 0 && (tokens.at(end - 1).isSpace() || tokens.at(end - 1).kind == SqlToken::Kind::Semicolon))
        --end;
    const QByteArray text = sqlText(tokens.first(end)).toUtf8();
    const QByteArray bound = QByteArray::number(maxBytes);
    const QByteArray length = QByteArrayLiteral("pg_catalog.octet_length(ROW(wx_q.*)::text)");
    const QByteArray bounded = "SELECT wx_q.* FROM (\n" + text + "\n) wx_q WHERE " + length + " <= " + bound +
                               " OR public.wx_refuse_row(" + length + ", " + bound + ")";
    return PQsendPrepare(conn, "", text.constData(), int(read.values.size()), nullptr) == 1 &&
           pgSend(conn, bounded, read.values);
}

// The least a value's text counts once converted: two bytes for every three of UTF-8 in a text, a
// quarter of a bytea's escaped form; other types are not counted.
qint64 leastCounted(const PGresult* r, int row, int column, platform::FieldType type) {
    const qint64 length = PQgetlength(r, row, column);
    switch (type) {
    case platform::FieldType::String:
    case platform::FieldType::FixedChar:
        return length * 2 / 3;
    case platform::FieldType::Blob:
        return length / 4;
    default:
        return 0;
    }
}

void appendRows(const PGresult* r, platform::DataPacket& packet, ResultBudget& budget) {
    const qsizetype columns = packet.columns.size();
    for (int row = 0; row < PQntuples(r); ++row) {
        qint64 least = 0;
        for (int c = 0; c < int(columns); ++c)
            least += leastCounted(r, row, c, packet.columns.at(c).type);
        budget.expect(least);
        QVector<QVariant> values(columns);
        for (int c = 0; c < int(columns); ++c)
            values[c] = pgValue(r, row, c, packet.columns.at(c).type);
        budget.add(values);
        packet.rows.push_back(std::move(values));
    }
}

void cancelOnServer(PGconn* conn) {
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    char reason[256];
    PQcancel(cancel, reason, int(sizeof reason));
    PQfreeCancel(cancel);
}

bool isError(ExecStatusType status) {
    return status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR;
}

// Every result of the one pipelined query, up to its end marker; the first error wins.
PgResult collect(PGconn* conn, PgResult& firstError) {
    PgResult last;
    while (PGresult* raw = PQgetResult(conn)) {
        PgResult r(raw);
        if (isError(PQresultStatus(raw)) && !firstError)
            firstError = std::move(r);
        else
            last = std::move(r);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    return last;
}

// The client text's results, one row at a time. Past a bound the statement is cancelled and the rest
// of its rows is read and dropped; the bound's failure is kept for after the clean-up.
struct TextOutcome {
    platform::DataPacket packet;
    bool isQuery = false;
    std::exception_ptr bound;
};

TextOutcome readText(PGconn* conn, const QueryBounds& bounds, PgResult& firstError) {
    TextOutcome outcome;
    ResultBudget budget(bounds);
    PQsetSingleRowMode(conn);
    bool described = false;
    while (PGresult* raw = PQgetResult(conn)) {
        PgResult r(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (isError(status)) {
            if (!firstError)
                firstError = std::move(r);
        } else if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            outcome.isQuery = true;
            if (!described)
                outcome.packet.columns = pgColumns(raw);
            described = true;
            try {
                if (!outcome.bound)
                    appendRows(raw, outcome.packet, budget);
            } catch (const SqlFailure&) {
                outcome.bound = std::current_exception();
                outcome.packet.rows.clear();
                cancelOnServer(conn);
            }
        }
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    return outcome;
}

// After a failure the pipeline skipped the rollback and the release: they run on their own, twice at
// most, since the cancel of a result past a bound may still reach the first attempt.
// Inside a write transaction the rollback is the writer's: a failed read fails its save.
void cleanUp(PGconn* conn, bool unlocked, bool insideWrite) {
    for (int attempt = 0; attempt < 2 && PQstatus(conn) != CONNECTION_BAD; ++attempt) {
        if (!insideWrite && PQtransactionStatus(conn) != PQTRANS_IDLE)
            PgResult(PQexec(conn, "ROLLBACK"));
        if (!unlocked) {
            const PgResult r(PQexec(conn, kUnlockAll.constData()));
            unlocked = r && PQresultStatus(r.get()) == PGRES_TUPLES_OK;
        }
        if (unlocked && (insideWrite || PQtransactionStatus(conn) == PQTRANS_IDLE))
            return;
    }
}

} // namespace

pg_conn* pgConnectionOf(const QSqlDatabase& db) {
    if (const auto* own = qobject_cast<const PgDriver*>(db.driver()))
        return own->connection();
    return static_cast<PGconn*>(nativeHandle(db, {"pg_conn*", "PGconn*"}));
}

bool isPostgresQueryText(const QString& text) {
    return sqlIsQuery(sqlTokens(text, SqlComments::Nested));
}

struct PgReadFrame::State {
    PgResult error;
    std::vector<TextOutcome> outcomes;
    std::vector<PgResult> errors;
    bool guardFailed = false;
    bool unlocked = false;
    bool received = false;
};

PgReadFrame::PgReadFrame(pg_conn* conn, const QString& beginReadOnly, std::vector<PgRead> reads,
                         const QueryBounds& bounds, bool insideWrite, const QString& guard)
    : conn_(conn)
    , reads_(std::move(reads))
    , bounds_(bounds)
    , guarded_(!guard.isEmpty())
    , state_(std::make_unique<State>()) {
    const PgRead& asked = reads_.front();
    if (!isPostgresQueryText(asked.text))
        throw SqlFailure(notAQuery(QStringLiteral("QPSQL")));
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        pgFail(conn, nullptr);
    pgRequireSendable(asked.values);
    // What is read ahead goes only when it may: the answer to what was asked never depends on it.
    sent_.push_back(0);
    for (size_t i = 1; i < reads_.size(); ++i) {
        try {
            pgRequireSendable(reads_[i].values);
        } catch (const SqlFailure&) {
            continue;
        }
        if (isPostgresQueryText(reads_[i].text))
            sent_.push_back(i);
    }
    if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn) != 1)
        pgFail(conn, nullptr);
    // Inside a save's transaction the read sees what the save wrote, and a savepoint undoes what it did
    // (its timeouts and its read-only mode included) without ending that transaction; read-only within
    // it, the text writes nothing there either.
    const QByteArray begin = insideWrite ? QByteArrayLiteral("SAVEPOINT wx_read") : beginReadOnly.toUtf8();
    const QByteArray end =
        insideWrite ? QByteArrayLiteral("ROLLBACK TO SAVEPOINT wx_read") : QByteArrayLiteral("ROLLBACK");
    sendOk_ =
        pgSend(conn, begin, {}) &&
        pgSend(conn,
               QByteArrayLiteral(
                   "SELECT set_config('statement_timeout', $1, true), set_config('lock_timeout', $1, true), "
                   "set_config('transaction_read_only', 'on', true), "
                   "set_config('DateStyle', 'ISO', true), set_config('row_security', 'on', true)"),
               {QString::number(bounds.timeoutMs)});
    if (guarded_)
        sendOk_ = sendOk_ && pgSend(conn, guard.toUtf8(), {});
    for (size_t i : sent_)
        sendOk_ = sendOk_ && sendBounded(conn, reads_[i], bounds.maxBytes);
    sendOk_ = sendOk_ && pgSend(conn, end, {}) && pgSend(conn, kUnlockAll, {}) && PQpipelineSync(conn) == 1 &&
              PQflush(conn) == 0;
}

PgReadFrame::~PgReadFrame() = default;

void PgReadFrame::receive() {
    State& st = *state_;
    st.received = true;
    st.outcomes.resize(sent_.size());
    st.errors.resize(sent_.size());
    if (!sendOk_)
        return;
    collect(conn_, st.error);
    collect(conn_, st.error);
    if (guarded_) {
        const bool before = bool(st.error);
        collect(conn_, st.error);
        st.guardFailed = !before && st.error;
    }
    for (size_t k = 0; k < sent_.size(); ++k) {
        collect(conn_, st.errors[k]); // the text parsed alone
        st.outcomes[k] = readText(conn_, bounds_, st.errors[k]);
    }
    collect(conn_, st.error);
    const PgResult unlock = collect(conn_, st.error);
    st.unlocked = unlock && PQresultStatus(unlock.get()) == PGRES_TUPLES_OK;
    PgResult sync(PQgetResult(conn_)); // the pipeline's sync marker
}

bool PgReadFrame::failed() const {
    const State& st = *state_;
    return !sendOk_ || st.error || st.errors.empty() || st.errors.front() || st.outcomes.front().bound ||
           !st.outcomes.front().isQuery;
}

void PgReadFrame::close(pg_conn* conn, bool unlocked, bool insideWrite) {
    PQexitPipelineMode(conn);
    cleanUp(conn, unlocked, insideWrite);
}

std::vector<std::optional<platform::DataPacket>> PgReadFrame::answers() {
    State& st = *state_;
    PgResult error = std::move(st.error);
    if (!error && !st.errors.empty())
        error = std::move(st.errors.front());
    if (!st.outcomes.empty() && st.outcomes.front().bound)
        std::rethrow_exception(st.outcomes.front().bound);
    if (error && isTimeout(error.get()))
        boundExceeded(bounds_.timeExceeded());
    if (error && isRowRefused(error.get()))
        boundExceeded(bounds_.memoryExceeded());
    if (!sendOk_ || error)
        pgFail(conn_, error.get());
    if (!st.outcomes.front().isQuery)
        throw SqlFailure(notAQuery(QStringLiteral("QPSQL")));
    std::vector<std::optional<platform::DataPacket>> packets(reads_.size());
    for (size_t k = 0; k < sent_.size(); ++k)
        if (k == 0 || (!st.errors[k] && !st.outcomes[k].bound && st.outcomes[k].isQuery))
            packets[sent_[k]] = std::move(st.outcomes[k].packet);
    return packets;
}

bool PgReadFrame::unlocked() const {
    return state_->unlocked;
}

bool PgReadFrame::guardFailed() const {
    return state_->guardFailed;
}

std::vector<std::optional<platform::DataPacket>>
readPostgres(const QSqlDatabase& db, const QString& beginReadOnly, const std::vector<PgRead>& reads,
             const QueryBounds& bounds, bool insideWrite, const QString& guard) {
    PGconn* conn = pgConnectionOf(db);
    PgReadFrame frame(conn, beginReadOnly, reads, bounds, insideWrite, guard);
    frame.receive();
    PgReadFrame::close(conn, frame.unlocked(), insideWrite);
    return frame.answers();
}
