#pragma once
// Suite provider level: SaveTransaction.

#include "platform/runtime/Export.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class SDCOMConnection;
class StatementRunner;
class WriteUnit;

/// The one transaction of a save: while it is open, every provider of the connection writes inside it,
/// so that everything the save sends lands together or not at all. It begins with the engine's write
/// lock (SQLite's BEGIN IMMEDIATE holds the file's) and, on PostgreSQL, takes a transaction-level
/// advisory lock on the numbering scope, so saves that number in the same scope (one company's chains
/// and their lines) wait for one another and a number found free inside stays free until the commit.
/// Leaving it without commit() rolls back.
///
/// Errors: platform::ConnectionLostError when the database went away (the outcome of a commit whose
/// answer was lost is unknown), platform::DatabaseError for any other refusal.
class WX_EXPORT SaveTransaction {
public:
    SaveTransaction(SDCOMConnection& connection, const QString& numberingScope);
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    /// The rows of one read-only statement run inside the transaction; its values bound to the "?" marks
    /// in order.
    QList<QVector<QVariant>> rows(const QString& text, const QVector<QVariant>& values);
    void commit();

private:
    [[noreturn]] void raise(const std::exception_ptr& failure);

    SDCOMConnection& connection_;
    StatementRunner& runner_;
    std::unique_ptr<WriteUnit> unit_;
};
