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
/// lock (SQLite's BEGIN IMMEDIATE holds the file's) and, on PostgreSQL, locks the company's row of
/// GN_BLOQU, which only that company's clerks can see, so saves of one company (its chains and their
/// lines) wait for one another and a number found free inside stays free until the commit. A wait
/// longer than the bound (WX_SAVE_WAIT_MS, 5 s) ends with WorkstationBusyError. Leaving it without
/// commit() rolls back.
///
/// Errors: platform::ConnectionLostError when the database went away (the outcome of a commit whose
/// answer was lost is unknown), WorkstationBusyError, platform::DatabaseError for any other refusal.
class WX_EXPORT SaveTransaction {
public:
    SaveTransaction(SDCOMConnection& connection, const QVariant& company);
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    /// The rows of one read-only statement run inside the transaction; its values bound to the "?" marks
    /// in order.
    QList<QVector<QVariant>> rows(const QString& text, const QVector<QVariant>& values);
    /// Commits, writing the save's identity (a token no other save has) for `company` with the commit;
    /// on PostgreSQL in the commit's round trip, with the notice that the company's chains changed.
    void commit(const QString& token, const QVariant& company);
    /// Whether the save with that token committed; asked after the answer to its commit was lost.
    static bool landed(SDCOMConnection& connection, const QString& token);
    /// A new token, unique to one save.
    static QString newToken();

private:
    [[noreturn]] void raise(const std::exception_ptr& failure);

    SDCOMConnection& connection_;
    StatementRunner& runner_;
    std::unique_ptr<WriteUnit> unit_;
};
