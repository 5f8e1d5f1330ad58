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
/// handler stops a statement past its time limit. It runs only between steps of the engine, not inside
/// one function call, so no string or blob may grow past the widest value the tables hold (at least
/// kMinValueBytes) nor a LIKE or GLOB pattern past the widest text column: what one call of instr,
/// replace, trim or like costs grows with the square of its arguments. Temporary storage (sorts,
/// materialised sub-queries) is kept in memory, where the heap limit bounds it, never in files.
/// While a statement runs, SQLite's heap may grow by twice the memory limit at most: a row keeps every
/// value it computes, each inside the limit, until the next row.
///
/// Installed once the connection's own catalogue is read; it must outlive the connection's statements.
class SqliteReadGuard {
public:
    /// The least length limit, so that a computed value a little longer than a stored one still fits.
    static constexpr qint64 kMinValueBytes = 64 * 1024;

    SqliteReadGuard() = default;
    SqliteReadGuard(const SqliteReadGuard&) = delete;
    SqliteReadGuard& operator=(const SqliteReadGuard&) = delete;

    /// The longest value the connection's tables hold, and the widest text column, in bytes: what the
    /// length limits are sized from.
    struct Widths {
        qint64 value = 0;
        qint64 text = 0;
    };

    void install(const QSqlDatabase& db, const QueryBounds& bounds, Widths widths);
    const QueryBounds& bounds() const { return bounds_; }

    /// Starts the clock and the heap limit of one statement and forgets what the previous one was refused.
    void start();
    /// Gives the heap back its limit of before start(), once the statement is done.
    void finish();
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
    qint64 heapLimitBefore_ = 0;
    bool refused_ = false;
    bool timedOut_ = false;
};
