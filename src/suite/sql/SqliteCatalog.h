#pragma once
// Suite SQL layer: SqliteCatalog.

#include <QHash>
#include <QSqlDatabase>
#include <QString>

/// The declared column types of a SQLite database, which the driver does not report for a result: read
/// once per connection from the schema.
class SqliteCatalog {
public:
    /// Reads every table's columns; throws SqlFailure.
    void load(const QSqlDatabase& db);
    /// The declared type of table.column (names compared without case), or an empty text.
    QString declaredType(const QString& table, const QString& column) const;
    /// The declared type of a column of that name when every table that has one agrees on it: the type
    /// of a computed column such as "MAX(COD_CADE) COD_CADE".
    QString declaredTypeOf(const QString& column) const;

private:
    QHash<QString, QString> byTableColumn_; // "TABLE.COLUMN" -> type
    QHash<QString, QString> byColumn_;      // "COLUMN" -> type, empty where tables disagree
};
