#include "suite/sql/PgReader.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"

#include <QDateTime>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <memory>

namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

[[noreturn]] void failWith(PGconn* conn, const PGresult* result) {
    const QString state =
        result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const QString text =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    throw SqlFailure(QSqlError(QStringLiteral("QPSQL"), text, QSqlError::StatementError, state));
}

QSqlError notAQuery() {
    return QSqlError(QStringLiteral("QPSQL"), QStringLiteral("not a query"), QSqlError::StatementError,
                     QStringLiteral("WX001"));
}

QByteArray parameterText(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? "true" : "false";
    case QMetaType::QDateTime: // the session runs in the workstation's time zone
        return v.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QByteArray:
        return "\\x" + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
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
Result collect(PGconn* conn, Result& firstError) {
    Result last;
    while (PGresult* raw = PQgetResult(conn)) {
        Result r(raw);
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

bool send(PGconn* conn, const QByteArray& text, const std::vector<QByteArray>& params,
          const std::vector<bool>& nulls) {
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i)
        values[i] = nulls[i] ? nullptr : params[i].constData();
    return PQsendQueryParams(conn, text.constData(), int(params.size()), nullptr, values.data(), nullptr,
                             nullptr, 0) == 1;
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
        failWith(conn, nullptr);
    std::vector<QByteArray> params;
    std::vector<bool> nulls;
    for (const QVariant& v : values) {
        nulls.push_back(v.isNull());
        params.push_back(v.isNull() ? QByteArray() : parameterText(v));
    }
    if (PQenterPipelineMode(conn) != 1)
        failWith(conn, nullptr);
    // Inside a save's transaction the read sees what the save wrote, and a savepoint undoes what it did.
    const QByteArray begin = insideWrite ? QByteArrayLiteral("SAVEPOINT wx_read") : beginReadOnly.toUtf8();
    const QByteArray end =
        insideWrite ? QByteArrayLiteral("ROLLBACK TO SAVEPOINT wx_read") : QByteArrayLiteral("ROLLBACK");
    const bool sent = send(conn, begin, {}, {}) && send(conn, text.toUtf8(), params, nulls) &&
                      send(conn, end, {}, {}) && PQpipelineSync(conn) == 1;
    Result error;
    Result rows;
    if (sent) {
        collect(conn, error);
        rows = collect(conn, error);
        collect(conn, error);
        Result sync(PQgetResult(conn)); // the pipeline's sync marker
    }
    PQexitPipelineMode(conn);
    if (!insideWrite && PQstatus(conn) != CONNECTION_BAD && PQtransactionStatus(conn) != PQTRANS_IDLE)
        Result(PQexec(conn, "ROLLBACK"));
    if (!sent || error || !rows)
        failWith(conn, error.get());
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
        throw SqlFailure(notAQuery());
    return packetOf(rows.get());
}
