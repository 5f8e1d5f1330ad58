#pragma once
// Suite SQL layer: SqliteReadGuard.

#include "suite/sql/QueryBounds.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>

struct sqlite3;
struct sqlite3_stmt;

/// What client text may do on the read-only SQLite connection. SQLite's authorizer, consulted while a
/// statement is prepared, allows only reading the main database's tables and columns, SELECT, a list of
/// pure functions and a few pragmas that describe a table: ATTACH, VACUUM, temp objects, writes,
/// transactions, other pragmas and anything unlisted are refused before anything runs. The progress
/// handler stops a statement past its time limit, and no string or blob may grow past the memory limit.
///
/// Installed once the connection's own catalogue is read; it must outlive the connection's statements.
class SqliteReadGuard {
public:
    SqliteReadGuard() = default;
    SqliteReadGuard(const SqliteReadGuard&) = delete;
    SqliteReadGuard& operator=(const SqliteReadGuard&) = delete;

    void install(const QSqlDatabase& db, const QueryBounds& bounds);
    const QueryBounds& bounds() const { return bounds_; }

    /// Starts the clock of one statement and forgets what the previous one was refused.
    void start();
    bool refused() const { return refused_; }
    bool timedOut() const { return timedOut_; }
    /// False for a statement that would write, change the connection, or return no columns.
    static bool isPlainQuery(sqlite3_stmt* statement);

private:
    static int authorize(void* self, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
    static int progress(void* self);

    QueryBounds bounds_;
    QDeadlineTimer deadline_;
    bool refused_ = false;
    bool timedOut_ = false;
};
