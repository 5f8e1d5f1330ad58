/*
 * Holds one transaction from its begin to its end; open_ tells the destructor whether a ROLLBACK
 * is still due.
 */
#include "suite/sql/TransactionGuard.h"

#include "suite/sql/DriverConnections.h"
#include "suite/sql/SqlFailure.h"

#include <QSqlQuery>

TransactionGuard::TransactionGuard(const QSqlDatabase& db, const QString& beginText, SqlTraffic& traffic)
    : db_(db)
    , traffic_(traffic) {
    // When this throws, the object was never fully built, so no destructor runs and no ROLLBACK
    // follows.
    run(beginText);
    open_ = true;
}

TransactionGuard::TransactionGuard(const QSqlDatabase& db, SqlTraffic& traffic,
                                   const std::function<void()>& begin)
    : db_(db)
    , traffic_(traffic) {
    begin();
    open_ = true;
}

TransactionGuard::~TransactionGuard() {
    if (open_)
        rollback();
}

void TransactionGuard::commit() {
    // A refused COMMIT throws with open_ still true, so the destructor rolls back.
    run(QStringLiteral("COMMIT"));
    open_ = false;
}

void TransactionGuard::abandon() {
    open_ = false;
    db_ = QSqlDatabase();
}

void TransactionGuard::rollback() {
    if (!open_)
        return;
    // Cleared first, so that the destructor does not send a second ROLLBACK.
    open_ = false;
    QSqlQuery q(db_);
    traffic_.note(1, 1);
    q.exec(QStringLiteral("ROLLBACK")); // nothing more to do if even this fails: the server drops it
}

void TransactionGuard::run(const QString& statement) {
    DriverConnections::beforeWrite(statement);
    QSqlQuery q(db_);
    traffic_.note(1, 1);
    if (!q.exec(statement))
        throw SqlFailure(q.lastError());
}
