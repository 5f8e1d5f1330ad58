#include "suite/sql/PgReader.h"

#include "suite/sql/PgProtocol.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"

#include <QDateTime>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <memory>

namespace {

QSqlError notAQuery() {
    return QSqlError(QStringLiteral("QPSQL"), QStringLiteral("not a query"), QSqlError::StatementError,
                     QStringLiteral("WX001"));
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

platform::DataPacket packetOf(const PGresult* r) {
    platform::DataPacket packet;
    const int columns = PQnfields(r);
    for (int c = 0; c < columns; ++c)
        packet.columns << SqlDialect::fromPostgresType(QString::fromUtf8(PQfname(r, c)), PQftype(r, c),
                                                       PQfmod(r, c));
    const int rows = PQntuples(r);
    packet.rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVector<QVariant> values(columns);
        for (int c = 0; c < columns; ++c)
            values[c] = valueOf(r, row, c, packet.columns.at(c).type);
        packet.rows.push_back(std::move(values));
    }
    return packet;
}

// Every result of the one pipelined query, up to its end marker; the first error wins.
PgResult collect(PGconn* conn, PgResult& firstError) {
    PgResult last;
    while (PGresult* raw = PQgetResult(conn)) {
        PgResult r(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if ((status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) && !firstError)
            firstError = std::move(r);
        else
            last = std::move(r);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    return last;
}

} // namespace

pg_conn* pgConnectionOf(const QSqlDatabase& db) {
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    // The driver registers the handle under the struct's name.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

platform::DataPacket readPostgres(const QSqlDatabase& db, const QString& beginReadOnly, const QString& text,
                                  const QVector<QVariant>& values, bool insideWrite) {
    PGconn* conn = pgConnectionOf(db);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        pgFail(conn, nullptr);
    pgRequireSendable(values);
    if (PQenterPipelineMode(conn) != 1)
        pgFail(conn, nullptr);
    // Inside a save's transaction the read sees what the save wrote, and a savepoint undoes what it did.
    const QByteArray begin = insideWrite ? QByteArrayLiteral("SAVEPOINT wx_read") : beginReadOnly.toUtf8();
    const QByteArray end =
        insideWrite ? QByteArrayLiteral("ROLLBACK TO SAVEPOINT wx_read") : QByteArrayLiteral("ROLLBACK");
    const bool sent = pgSend(conn, begin, {}) && pgSend(conn, text.toUtf8(), values) &&
                      pgSend(conn, end, {}) && PQpipelineSync(conn) == 1;
    PgResult error;
    PgResult rows;
    if (sent) {
        collect(conn, error);
        rows = collect(conn, error);
        collect(conn, error);
        PgResult sync(PQgetResult(conn)); // the pipeline's sync marker
    }
    PQexitPipelineMode(conn);
    if (!insideWrite && PQstatus(conn) != CONNECTION_BAD && PQtransactionStatus(conn) != PQTRANS_IDLE)
        PgResult(PQexec(conn, "ROLLBACK"));
    if (!sent || error || !rows)
        pgFail(conn, error.get());
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
        throw SqlFailure(notAQuery());
    return packetOf(rows.get());
}
