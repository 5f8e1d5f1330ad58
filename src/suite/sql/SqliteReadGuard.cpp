#include "suite/sql/SqliteReadGuard.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/NativeHandle.h"

#include <algorithm>
#include <climits>
#include <sqlite3.h>

namespace {

// Deterministic built-ins and the aggregates and window functions over them. upper, lower and like
// may be the connection's own Unicode-aware versions under the same names.
constexpr const char* kPureFunctions[] = {
    "abs",        "avg",       "ceil",      "ceiling",      "char",         "coalesce",   "concat",
    "concat_ws",  "count",     "cume_dist", "date",         "datetime",     "dense_rank", "first_value",
    "floor",      "format",    "glob",      "group_concat", "hex",          "ifnull",     "iif",
    "instr",      "julianday", "lag",       "last_value",   "lead",         "length",     "like",
    "likelihood", "likely",    "lower",     "ltrim",        "max",          "min",        "mod",
    "nth_value",  "ntile",     "nullif",    "octet_length", "percent_rank", "printf",     "quote",
    "rank",       "replace",   "round",     "row_number",   "rtrim",        "sign",       "strftime",
    "string_agg", "substr",    "substring", "sum",          "time",         "total",      "trim",
    "typeof",     "unhex",     "unicode",   "unixepoch",    "unlikely",     "upper",      "zeroblob",
};

// Pragmas that only describe a table or an index of the main database.
constexpr const char* kDescribingPragmas[] = {
    "foreign_key_list", "index_info", "index_list", "index_xinfo", "table_info", "table_xinfo",
};

template <std::size_t N> bool listed(const char* const (&names)[N], const char* name) {
    if (!name)
        return false;
    const QByteArray lower = QByteArray(name).toLower();
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* listedName) { return lower == listedName; });
}

bool isMain(const char* database) {
    return database && qstricmp(database, "main") == 0;
}

sqlite3* handleOf(const QSqlDatabase& db) {
    auto* handle = static_cast<sqlite3*>(nativeHandle(db, {"sqlite3*"}));
    if (!handle)
        throw platform::DatabaseError(QStringLiteral("La conexión de lectura no es de SQLite"));
    return handle;
}

} // namespace

void SqliteReadGuard::install(const QSqlDatabase& db, const QueryBounds& bounds, Widths widths) {
    bounds_ = bounds;
    sqlite3* handle = handleOf(db);
    // Before the authorizer, which refuses every pragma that changes the connection.
    if (sqlite3_exec(handle, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw platform::DatabaseError(QStringLiteral("No se pudo preparar la conexión de lectura: ") +
                                      QString::fromUtf8(sqlite3_errmsg(handle)));
    sqlite3_set_authorizer(handle, &SqliteReadGuard::authorize, this);
    sqlite3_progress_handler(handle, 1000, &SqliteReadGuard::progress, this);
    const qint64 length =
        std::min({std::max(widths.value, kMinValueBytes), bounds.maxBytes, qint64(INT_MAX)});
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, int(length));
    sqlite3_limit(handle, SQLITE_LIMIT_LIKE_PATTERN_LENGTH,
                  int(std::clamp<qint64>(widths.text, 1, std::min<qint64>(length, 50000))));
}

void SqliteReadGuard::start() {
    refused_ = false;
    timedOut_ = false;
    deadline_.setRemainingTime(bounds_.timeoutMs);
    // The limit is the process's: the one statement that runs may take its share and no more. Room
    // for the largest value growing (a copy of it) and for the pages read.
    constexpr qint64 kPageRoom = qint64(4) << 20;
    heapLimitBefore_ = sqlite3_hard_heap_limit64(-1);
    const qint64 limit = sqlite3_memory_used() + 2 * bounds_.maxBytes + kPageRoom;
    sqlite3_hard_heap_limit64(heapLimitBefore_ > 0 ? std::min(limit, heapLimitBefore_) : limit);
}

void SqliteReadGuard::finish() {
    sqlite3_hard_heap_limit64(heapLimitBefore_);
}

bool SqliteReadGuard::isPlainQuery(sqlite3_stmt* statement) {
    return statement && sqlite3_stmt_readonly(statement) && sqlite3_column_count(statement) > 0;
}

int SqliteReadGuard::authorize(void* self, int action, const char* first, const char* second,
                               const char* database, const char*) {
    bool allowed = false;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        allowed = true;
        break;
    case SQLITE_READ:
        // A table named in FROM without any column read comes unresolved, without its schema: that
        // reads nothing, and this connection holds no temp object it could mean.
        allowed = isMain(database) || (!database && second && !*second);
        break;
    case SQLITE_FUNCTION:
        allowed = listed(kPureFunctions, second);
        break;
    case SQLITE_PRAGMA:
        allowed = listed(kDescribingPragmas, first) && (!database || isMain(database));
        break;
    default:
        break;
    }
    if (allowed)
        return SQLITE_OK;
    static_cast<SqliteReadGuard*>(self)->refused_ = true;
    return SQLITE_DENY;
}

int SqliteReadGuard::progress(void* self) {
    auto* guard = static_cast<SqliteReadGuard*>(self);
    if (!guard->deadline_.hasExpired())
        return 0;
    guard->timedOut_ = true;
    return 1;
}
