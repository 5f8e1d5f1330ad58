/*
 * Translates between Qt values and libpq's text format. On the way out, pgSend and pgExec turn
 * values into text parameters; on the way back, pgColumns works out the field types and pgValue
 * decodes single cells with them. Neither sending function checks the outcome: callers inspect it
 * and build the error with pgError, or throw it with pgFail.
 */
#include "suite/sql/PgProtocol.h"

#include "suite/sql/FieldValue.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqlFailure.h"

#include <QDateTime>
#include <QLocale>
#include <vector>

namespace {

QByteArray parameterText(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Double:
        // The shortest form that reads back as the same double: 0.1 goes out as "0.1", without a
        // tail of rounding digits.
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? "true" : "false";
    case QMetaType::QDateTime: // the session runs in the workstation's time zone
        // No offset is written, so the value is first moved to local time: 09:30 UTC on a
        // workstation at +01:00 goes out as 10:30.
        return v.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QByteArray:
        // Hex form: the bytes 1 and 255 become \x01ff.
        return "\\x" + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
}

} // namespace

bool isSqlNull(const QVariant& v) {
    // As Qt's drivers bind them: a null text, bytes, date or date-time is SQL NULL, not an empty value.
    if (v.isNull())
        return true;
    // In Qt 6 a QVariant holding a null QString is not null itself, so the content is examined
    // too. An empty but non-null text stays an empty value.
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    case QMetaType::QDate:
        return !v.toDate().isValid();
    default:
        return false;
    }
}

QSqlError pgError(PGconn* conn, const PGresult* result) {
    // Without a result there is no SQLSTATE, and the message comes from the connection.
    const QString state =
        result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const QString text =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    return QSqlError(QStringLiteral("QPSQL"), text, QSqlError::StatementError, state);
}

void pgFail(PGconn* conn, const PGresult* result) {
    throw SqlFailure(pgError(conn, result));
}

void pgRequireSendable(const QVector<QVariant>& values) {
    // Parameters go out as zero-terminated text without lengths, so "ab", a null character and
    // "cd" would arrive as just "ab". pgSend and pgExec do not make this check themselves.
    for (const QVariant& v : values)
        if (v.metaType().id() == QMetaType::QString && v.toString().contains(QChar(0)))
            throw SqlFailure(
                QSqlError(QStringLiteral("QPSQL"),
                          QStringLiteral("Un texto contiene el carácter nulo, que la base de datos "
                                         "no admite"),
                          QSqlError::StatementError, QStringLiteral("22021")));
}

namespace {

// The values as libpq takes text parameters; the pointers point into `texts`.
struct ParameterTexts {
    explicit ParameterTexts(const QVector<QVariant>& values) {
        texts.reserve(size_t(values.size()));
        for (const QVariant& v : values) {
            const bool null = isSqlNull(v);
            // SQL NULL is a null pointer, while an empty text points to an empty string. Both
            // lists get an entry for each value, so positions match the "$n" marks.
            texts.push_back(null ? QByteArray() : parameterText(v));
            pointers.push_back(null ? nullptr : texts.back().constData());
        }
    }
    int count() const { return int(pointers.size()); }

    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
};

} // namespace

bool pgSend(PGconn* conn, const QByteArray& text, const QVector<QVariant>& values) {
    const ParameterTexts p(values);
    // No parameter types are given, so the server infers them; the last 0 asks for text results,
    // which pgValue expects. A return of 1 means only that the query was handed over: its errors
    // come with the results.
    return PQsendQueryParams(conn, text.constData(), p.count(), nullptr, p.pointers.data(), nullptr, nullptr,
                             0) == 1;
}

PgResult pgExec(PGconn* conn, const QByteArray& text, const QVector<QVariant>& values) {
    const ParameterTexts p(values);
    return PgResult(
        PQexecParams(conn, text.constData(), p.count(), nullptr, p.pointers.data(), nullptr, nullptr, 0));
}

QVector<platform::ColumnInfo> pgColumns(const PGresult* r) {
    QVector<platform::ColumnInfo> columns;
    for (int c = 0; c < PQnfields(r); ++c)
        columns << SqlDialect::fromPostgresType(QString::fromUtf8(PQfname(r, c)), PQftype(r, c),
                                                PQfmod(r, c));
    return columns;
}

QVariant pgValue(const PGresult* r, int row, int column, platform::FieldType type) {
    // Tested first because PQgetvalue gives an empty string for a NULL, just as for an empty text.
    if (PQgetisnull(r, row, column))
        return toFieldValue(QVariant(), type);
    const char* text = PQgetvalue(r, row, column);
    switch (PQftype(r, column)) {
    case 16: // bool
        return QVariant(text[0] == 't');
    case 17: { // bytea, in whichever output form the server uses
        size_t length = 0;
        // libpq allocates the decoded bytes, so they are copied before PQfreemem; the explicit
        // length keeps zero bytes inside the data.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        const QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return result;
    }
    default:
        break;
    }
    // "42" in an Integer column becomes the int 42; text that does not convert is returned as
    // text.
    return toFieldValue(QString::fromUtf8(text), type);
}
