#pragma once
// Suite SQL layer: SqlDialect.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"
#include "suite/sql/SqlTokens.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

/// Everything in which SQLite and PostgreSQL differ for the providers, chosen by the Qt driver name.
class WX_EXPORT SqlDialect {
public:
    enum class Engine { SQLite, PostgreSQL };

    /// "QSQLITE" or "QPSQL"; any other driver raises platform::DatabaseError.
    static SqlDialect forDriver(const QString& driverName);

    Engine engine() const { return engine_; }
    bool isPostgres() const { return engine_ == Engine::PostgreSQL; }
    /// How the engine reads block comments: PostgreSQL nests them, SQLite does not.
    SqlComments comments() const { return isPostgres() ? SqlComments::Nested : SqlComments::Flat; }

    /// The mark of the placeholder with this number (from 1): "?" (bound per occurrence) or "$n".
    QString placeholder(int number) const;
    /// "column IS mark" or "column IS NOT DISTINCT FROM mark"; on SQLite date-times compare as
    /// instants, whatever text form the row was stored in.
    QString nullSafeEquals(const QString& quotedColumn, const QString& mark, platform::FieldType type) const;
    /// Opens the transaction of a save: on SQLite it takes the write lock at once, so that a busy file
    /// waits for the busy timeout instead of failing half-way.
    QString beginWrite() const;
    QString beginReadOnly() const;
    /// The name under which the catalogue knows an unquoted identifier (PostgreSQL folds to lower case).
    QString catalogName(const QString& identifier) const;

    bool isUniqueViolation(const QSqlError& error) const;
    bool isReadOnlyViolation(const QSqlError& error) const;
    bool isSeveralStatements(const QSqlError& error) const;
    /// A wait for another workstation's lock that ran past its bound: SQLite's busy timeout, PostgreSQL's
    /// lock timeout.
    bool isBusy(const QSqlError& error) const;
    /// The login may not do it: no right, or a row the row policies keep from it (PostgreSQL).
    bool isAccessRefused(const QSqlError& error) const;
    /// True when the database can no longer be reached through `db`: the server went away, or the file
    /// cannot be read any more.
    bool isConnectionLost(const QSqlDatabase& db, const QSqlError& error) const;

    /// Client type of a column declared in SQLite's DDL ("SMALLINT", "VARCHAR(12)", "TIMESTAMP"...).
    static platform::ColumnInfo fromDeclaredType(const QString& name, const QString& declared);
    /// Client type of a PostgreSQL result column from its type oid and modifier.
    static platform::ColumnInfo fromPostgresType(const QString& name, unsigned int oid, int modifier);

private:
    explicit SqlDialect(Engine engine)
        : engine_(engine) {}
    Engine engine_;
};
