#pragma once
// Suite SQL layer: TransactionGuard.

#include "platform/runtime/Export.h"
#include "suite/sql/SqlTraffic.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

/// One transaction on a connection: begun on construction with the given text, committed by commit(),
/// rolled back when the guard is left any other way (an exception, an early return). Failures of the
/// begin and the commit throw SqlFailure. Each statement counts as one round trip in `traffic`.
class WX_EXPORT TransactionGuard {
public:
    TransactionGuard(const QSqlDatabase& db, const QString& beginText, SqlTraffic& traffic);
    /// A transaction that `begin` opens (with what else it sends along) and counts; it throws SqlFailure
    /// when that fails.
    TransactionGuard(const QSqlDatabase& db, SqlTraffic& traffic, const std::function<void()>& begin);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void commit();
    /// Rolls back now (before an error is raised, so that nothing of the save stays).
    void rollback();
    /// Forgets a transaction whose connection is gone: the server rolls it back, nothing is sent.
    void abandon();
    bool isOpen() const { return open_; }

private:
    void run(const QString& statement);
    QSqlDatabase db_;
    SqlTraffic& traffic_;
    bool open_ = false;
};
