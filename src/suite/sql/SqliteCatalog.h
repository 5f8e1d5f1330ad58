#pragma once
// Suite SQL layer: SqliteCatalog.

#include <QHash>
#include <QList>
#include <QPair>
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

    /// The widest value the tables hold, in bytes: a text column's declared width in UTF-8 (4 bytes a
    /// character), or the longest value stored now in a column of no declared width (a picture).
    /// Runs a query per such column; throws SqlFailure.
    qint64 widestValueBytes(const QSqlDatabase& db) const;
    /// The widest declared text column, in UTF-8 bytes.
    qint64 widestTextBytes() const { return widestText_ * 4; }
    /// The columns of no declared width, each one query of widestValueBytes.
    int unsizedColumns() const { return int(unsized_.size()); }

private:
    QHash<QString, QString> byTableColumn_;  // "TABLE.COLUMN" -> type
    QHash<QString, QString> byColumn_;       // "COLUMN" -> type, empty where tables disagree
    QList<QPair<QString, QString>> unsized_; // table and column of every column of no declared width
    qint64 widestText_ = 0;                  // characters
};
