#pragma once
// Suite provider level: SaveTransaction.

#include "platform/runtime/Export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class SDCOMConnection;
class SavePipeline;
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
/// On PostgreSQL nothing is sent before commit(): the begin, the lock, what the providers write and
/// whatever the save adds to pipeline() go with the commit in one round trip, so the lock is held only
/// while the server works, never while it waits for this workstation.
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
    /// in order. SQLite only: on PostgreSQL the save asks nothing before its commit.
    QList<QVector<QVariant>> rows(const QString& text, const QVector<QVariant>& values);
    /// PostgreSQL: the statements sent with the commit, before the token's; null on SQLite.
    SavePipeline* pipeline() const { return pipeline_.get(); }
    /// Commits, writing the save's identity (a token no other save has) for `company` with the commit;
    /// on PostgreSQL in the commit's round trip, with the notice that the company's chains changed, and
    /// with the token the values of the transaction's `settings` (the numbers the server gave, see
    /// ServerNumbering), joined by commas. A statement of pipeline() that the server refused raises the
    /// error its own handler names.
    void commit(const QString& token, const QVariant& company, const QStringList& settings = {});
    /// Whether the save with that token committed, and if so the numbers it recorded; asked after the
    /// answer to its commit was lost.
    static std::optional<QString> landed(SDCOMConnection& connection, const QString& token);
    /// A new token, unique to one save.
    static QString newToken();

private:
    [[noreturn]] void raise(const std::exception_ptr& failure);

    SDCOMConnection& connection_;
    StatementRunner& runner_;
    std::unique_ptr<SavePipeline> pipeline_;
    std::unique_ptr<WriteUnit> unit_;
};
