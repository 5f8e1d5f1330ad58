/*
 * Gives callers one set of questions whose answers depend on the engine: how to write a mark, a
 * comparison or a transaction start, what a driver error means, and which client type a column
 * has. forDriver picks the engine once and the instance methods branch on it. Errors are judged by
 * SQLSTATE on PostgreSQL and by numeric result code on SQLite, with the message text consulted
 * where the code alone is too broad. The two type mappings are static and need no instance.
 */
#include "suite/sql/SqlDialect.h"

#include "platform/runtime/Errors.h"

#include <QRegularExpression>
#include <QSqlDriver>

using platform::ColumnInfo;
using platform::FieldType;

namespace {

// SQLite result codes (the driver reports extended codes; the low byte is the primary one).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteConstraintPrimaryKey = 1555;
constexpr int kSqliteConstraintUnique = 2067;

// A code that is not a number becomes 0, which equals none of the constants above.
int sqliteCode(const QSqlError& error) {
    return error.nativeErrorCode().toInt();
}

// Takes the first number after a parenthesis: "VARCHAR(12)" gives 12, and a type without a width
// gives 0.
int declaredWidth(const QString& declared) {
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch m = width.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

SqlDialect SqlDialect::forDriver(const QString& driverName) {
    if (driverName == QLatin1String("QSQLITE"))
        return SqlDialect(Engine::SQLite);
    if (driverName == QLatin1String("QPSQL"))
        return SqlDialect(Engine::PostgreSQL);
    throw platform::DatabaseError(QStringLiteral("Motor de base de datos no soportado: ") + driverName);
}

QString SqlDialect::placeholder(int number) const {
    return isPostgres() ? QStringLiteral("$%1").arg(number) : QStringLiteral("?");
}

// A plain "=" yields NULL when either side is NULL, so a row with an empty column would never
// match its own old value; these forms treat two NULLs as equal.
QString SqlDialect::nullSafeEquals(const QString& quotedColumn, const QString& mark, FieldType type) const {
    if (isPostgres())
        return quotedColumn + QStringLiteral(" IS NOT DISTINCT FROM ") + mark;
    // julianday turns both sides into numbers, so "2024-01-05" and "2024-01-05 00:00:00" compare
    // equal although their texts differ. A NULL stays NULL and IS still matches it.
    if (type == FieldType::DateTime)
        return QStringLiteral("julianday(%1) IS julianday(%2)").arg(quotedColumn, mark);
    return quotedColumn + QStringLiteral(" IS ") + mark;
}

QString SqlDialect::beginWrite() const {
    return isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString SqlDialect::beginReadOnly() const {
    // SQLite reads on a connection opened read-only; its transactions need no mode. On PostgreSQL the
    // reads sent together see one snapshot: a read whose values the server takes from an earlier read's
    // row reads that row as the earlier read gave it, under which its answer is kept.
    return isPostgres() ? QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")
                        : QStringLiteral("BEGIN");
}

QString SqlDialect::catalogName(const QString& identifier) const {
    return isPostgres() ? identifier.toLower() : identifier;
}

bool SqlDialect::isUniqueViolation(const QSqlError& error) const {
    if (isPostgres())
        return error.nativeErrorCode() == QLatin1String("23505");
    // The whole extended code is compared, because the low byte 19 is shared by every kind of
    // constraint: 1555 is 6 * 256 + 19 and 2067 is 8 * 256 + 19. A bare 19 does not tell which
    // constraint failed, so the message decides.
    const int code = sqliteCode(error);
    return code == kSqliteConstraintPrimaryKey || code == kSqliteConstraintUnique ||
           (code == kSqliteConstraint &&
            error.databaseText().contains(QLatin1String("UNIQUE constraint failed")));
}

bool SqlDialect::isReadOnlyViolation(const QSqlError& error) const {
    if (isPostgres())
        return error.nativeErrorCode() == QLatin1String("25006");
    // The mask drops the extended part: 1032 is 4 * 256 + 8 and counts as 8.
    return (sqliteCode(error) & 0xff) == kSqliteReadOnly;
}

bool SqlDialect::isSeveralStatements(const QSqlError& error) const {
    // 42601 covers syntax errors in general, so the message must also match.
    if (isPostgres())
        return error.nativeErrorCode() == QLatin1String("42601") &&
               error.databaseText().contains(QLatin1String("cannot insert multiple commands"));
    return error.text().contains(QLatin1String("multiple statements"));
}

bool SqlDialect::isBusy(const QSqlError& error) const {
    if (isPostgres())
        return error.nativeErrorCode() == QLatin1String("55P03");
    // Extended forms count too: 517 is 2 * 256 + 5, a busy file.
    const int primary = sqliteCode(error) & 0xff;
    return primary == kSqliteBusy || primary == kSqliteLocked;
}

bool SqlDialect::isAccessRefused(const QSqlError& error) const {
    // SQLite has no logins or row policies, so there the answer is always false.
    return isPostgres() && error.nativeErrorCode() == QLatin1String("42501");
}

bool SqlDialect::isConnectionLost(const QSqlDatabase& db, const QSqlError& error) const {
    if (isPostgres()) {
        // Both PostgreSQL drivers are open while libpq's connection is.
        if (!db.isValid() || !db.driver() || !db.driver()->isOpen())
            return true;
        // Class 08 holds the connection errors, and the three 57P codes report a server that is
        // shutting down, has crashed or is not yet accepting connections. They are checked even
        // when the driver still calls itself open.
        const QString state = error.nativeErrorCode();
        return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
               state == QLatin1String("57P02") || state == QLatin1String("57P03");
    }
    // On SQLite the error alone decides; db is not consulted.
    const int primary = sqliteCode(error) & 0xff;
    return primary == kSqliteIoError || primary == kSqliteCantOpen || primary == kSqliteNotADatabase;
}

// The tests look for parts of the declared text, so their order matters: SMALLINT must come before
// INT, which it contains, and CHAR without VAR before the general CHAR. "CHAR(3)" becomes
// FixedChar of size 3 and "VARCHAR(12)" a String of size 12. A declaration that matches nothing
// stays a String of size 0.
ColumnInfo SqlDialect::fromDeclaredType(const QString& name, const QString& declared) {
    const QString t = declared.toUpper();
    ColumnInfo info{name, FieldType::String, 0};
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        info.type = FieldType::DateTime;
    else if (t.contains(QLatin1String("SMALLINT")))
        info.type = FieldType::SmallInt;
    else if (t.contains(QLatin1String("INT")))
        info.type = FieldType::Integer;
    else if (t.contains(QLatin1String("CHAR")) && !t.contains(QLatin1String("VAR")))
        info = {name, FieldType::FixedChar, declaredWidth(t)};
    else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) ||
             t.contains(QLatin1String("CLOB")))
        info.size = declaredWidth(t);
    else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
             t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("NUMERIC")) ||
             t.contains(QLatin1String("DECIMAL")))
        info.type = FieldType::Float;
    else if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BYTEA")))
        info.type = FieldType::Blob;
    return info;
}

ColumnInfo SqlDialect::fromPostgresType(const QString& name, unsigned int oid, int modifier) {
    // Type oids of pg_type, stable across server versions.
    const int width = modifier >= 4 ? modifier - 4 : 0; // a text type's modifier carries its width + 4
    // A varchar(12) arrives with modifier 16 and gets width 12; one without a limit has modifier
    // -1 and gets 0. Only the two character types with a declared width use it.
    switch (oid) {
    case 21:
        return {name, FieldType::SmallInt, 0};
    case 20:
    case 23:
    case 26:
        return {name, FieldType::Integer, 0};
    case 700:
    case 701:
    case 1700:
        return {name, FieldType::Float, 0};
    case 1042:
        return {name, FieldType::FixedChar, width};
    case 1043:
        return {name, FieldType::String, width};
    case 1082:
    case 1114:
    case 1184:
        return {name, FieldType::DateTime, 0};
    case 17:
        return {name, FieldType::Blob, 0};
    // Types with no case of their own, such as text and boolean, are passed on as strings of
    // unlimited size.
    default:
        return {name, FieldType::String, 0};
    }
}
