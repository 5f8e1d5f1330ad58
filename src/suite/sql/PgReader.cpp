#include "suite/sql/PgReader.h"

#include "suite/sql/PgProtocol.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/NativeHandle.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"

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

QVariant valueOf(const PGresult* r, int row, int column, platform::FieldType type) {
    if (PQgetisnull(r, row, column))
        return toFieldValue(QVariant(), type);
    const char* text = PQgetvalue(r, row, column);
    switch (PQftype(r, column)) {
    case 16: // bool
        return QVariant(text[0] == 't');
    case 17: { // bytea, in whichever output form the session uses (Qt's driver asks for "escape")
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        const QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return result;
    }
    default:
        break;
    }
    return toFieldValue(QString::fromUtf8(text), type);
}

platform::DataPacket describedBy(const PGresult* r) {
    platform::DataPacket packet;
    for (int c = 0; c < PQnfields(r); ++c)
        packet.columns << SqlDialect::fromPostgresType(QString::fromUtf8(PQfname(r, c)), PQftype(r, c),
                                                       PQfmod(r, c));
    return packet;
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
            values[c] = valueOf(r, row, c, packet.columns.at(c).type);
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
                outcome.packet = describedBy(raw);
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
    return static_cast<PGconn*>(nativeHandle(db, {"pg_conn*", "PGconn*"}));
}

bool isPostgresQueryText(const QString& text) {
    qsizetype i = 0;
    for (;;) {
        while (i < text.size() && (text.at(i).isSpace() || text.at(i) == QLatin1Char('(')))
            ++i;
        if (text.mid(i, 2) == QLatin1String("--")) {
            while (i < text.size() && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
                ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            int depth = 0; // PostgreSQL's block comments nest
            do {
                if (text.mid(i, 2) == QLatin1String("/*"))
                    ++depth, i += 2;
                else if (text.mid(i, 2) == QLatin1String("*/"))
                    --depth, i += 2;
                else
                    ++i;
            } while (depth > 0 && i < text.size());
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    const QString word = text.mid(i, end - i).toUpper();
    return (word == QLatin1String("SELECT") || word == QLatin1String("WITH") ||
            word == QLatin1String("VALUES") || word == QLatin1String("TABLE")) &&
           (end == text.size() || !(text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_') ||
                                    text.at(end) == QLatin1Char('$')));
}

platform::DataPacket readPostgres(const QSqlDatabase& db, const QString& beginReadOnly, const QString& text,
                                  const QVector<QVariant>& values, const QueryBounds& bounds,
                                  bool insideWrite) {
    if (!isPostgresQueryText(text))
        throw SqlFailure(notAQuery(QStringLiteral("QPSQL")));
    PGconn* conn = pgConnectionOf(db);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        pgFail(conn, nullptr);
    pgRequireSendable(values);
    if (PQenterPipelineMode(conn) != 1)
        pgFail(conn, nullptr);
    // Inside a save's transaction the read sees what the save wrote, and a savepoint undoes what it did
    // (its timeouts and its read-only mode included) without ending that transaction; read-only within
    // it, the text writes nothing there either.
    const QByteArray begin = insideWrite ? QByteArrayLiteral("SAVEPOINT wx_read") : beginReadOnly.toUtf8();
    const QByteArray end =
        insideWrite ? QByteArrayLiteral("ROLLBACK TO SAVEPOINT wx_read") : QByteArrayLiteral("ROLLBACK");
    const bool sent =
        pgSend(conn, begin, {}) &&
        pgSend(conn,
               QByteArrayLiteral(
                   "SELECT set_config('statement_timeout', $1, true), set_config('lock_timeout', $1, true), "
                   "set_config('transaction_read_only', 'on', true)"),
               {QString::number(bounds.timeoutMs)}) &&
        pgSend(conn, text.toUtf8(), values) && pgSend(conn, end, {}) && pgSend(conn, kUnlockAll, {}) &&
        PQpipelineSync(conn) == 1;
    PgResult error;
    TextOutcome outcome;
    bool unlocked = false;
    if (sent) {
        collect(conn, error);
        collect(conn, error);
        outcome = readText(conn, bounds, error);
        collect(conn, error);
        const PgResult unlock = collect(conn, error);
        unlocked = unlock && PQresultStatus(unlock.get()) == PGRES_TUPLES_OK;
        PgResult sync(PQgetResult(conn)); // the pipeline's sync marker
    }
    PQexitPipelineMode(conn);
    cleanUp(conn, unlocked, insideWrite);
    if (outcome.bound)
        std::rethrow_exception(outcome.bound);
    if (error && isTimeout(error.get()))
        boundExceeded(bounds.timeExceeded());
    if (!sent || error)
        pgFail(conn, error.get());
    if (!outcome.isQuery)
        throw SqlFailure(notAQuery(QStringLiteral("QPSQL")));
    return std::move(outcome.packet);
}
