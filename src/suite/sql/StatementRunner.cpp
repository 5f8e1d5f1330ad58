/*
 * Sends statements over the current link and keeps track of the write transaction around them.
 * enterWrite() and leaveWrite() nest through depth_: only the outermost pair begins and ends the
 * transaction, and a failed inner write bars the outer commit. While a transaction runs,
 * transactionDb_ pins its connection. Statements go singly through send() or together through
 * pipeline(), both counted in traffic_. Failures surface as SqlFailure, which raise() can
 * translate into errors for the user.
 */
#include "suite/sql/StatementRunner.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/ConnectionMessages.h"
#include "suite/sql/DriverConnections.h"
#include "suite/sql/FieldValue.h"
#include "suite/sql/SavePipeline.h"
#include "suite/sql/SqlFailure.h"
#include "suite/sql/SqlTokens.h"
#include "suite/sql/StatementHook.h"

#include <QSqlRecord>

StatementRunner::StatementRunner() = default;

StatementRunner::~StatementRunner() {
    if (depth_ > 0)
        leaveWrite(false);
}

void StatementRunner::setLink(std::unique_ptr<DriverConnections> link) {
    dropLink();
    link_ = std::move(link);
}

// Forgets the transaction without sending a rollback. The kept query and connection copy are
// released before the link they came from, and setLink() passes here too, so a new link starts at
// depth 0.
void StatementRunner::dropLink() {
    failed_ = QSqlQuery();
    transactionDb_ = QSqlDatabase();
    link_.reset();
    depth_ = 0;
    innerFailed_ = false;
    deferred_ = nullptr;
    ++generation_;
}

QSqlDatabase StatementRunner::connection() const {
    // A transaction stays on the connection it began on: a reopen waits for its end.
    return transactionDb_.isValid() ? transactionDb_ : link_->readWrite();
}

void StatementRunner::sent(const QString& text) {
    statement_hook::before(text);
}

QSqlQuery StatementRunner::exec(const QString& text, const QVector<QVariant>& values) {
    sent(text);
    return send(text, values);
}

QSqlQuery StatementRunner::send(const QString& text, const QVector<QVariant>& values) {
    // Each statement goes unnamed, in one turn, on both engines (see PgDriver).
    traffic_.note(1, 1);
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    // A statement without values is sent as it is: Qt's PostgreSQL driver cannot prepare a BEGIN.
    if (values.isEmpty() ? q.exec(text) : q.prepare(text)) {
        for (const QVariant& v : values)
            q.addBindValue(boundValue(v));
        // Without values the statement already ran in the condition above and must not run a
        // second time.
        if (values.isEmpty() || q.exec())
            return q;
    }
    // Taken before the query is moved away. Inside a write the failed query stays in failed_ until
    // the transaction ends, the link drops or another failure replaces it.
    const QSqlError error = q.lastError();
    if (insideWrite())
        failed_ = std::move(q);
    throw SqlFailure(error);
}

QList<QVector<QVariant>> StatementRunner::rows(const QString& text, const QVector<QVariant>& values) {
    QList<QVector<QVariant>> found;
    if (link_->dialect().isPostgres()) {
        // On PostgreSQL the text goes through read(), which does not call the hook, so the marks
        // are numbered and the hook told here; on SQLite exec() tells it.
        const QString numbered =
            sqlNumberMarks(sqlTokens(text), [this](int mark) { return link_->dialect().placeholder(mark); });
        sent(numbered);
        for (QVector<QVariant>& row : read(numbered, values).rows)
            found.append(std::move(row));
        return found;
    }
    QSqlQuery q = exec(text, values);
    while (q.next()) {
        QVector<QVariant> row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i));
        found.append(row);
    }
    return found;
}

std::vector<PgOutcome> StatementRunner::pipeline(const std::vector<PgStatement>& statements) {
    if (statements.empty())
        return {};
    for (const PgStatement& s : statements)
        sent(s.text);
    // Five statements count as five sent but one round trip.
    traffic_.note(int(statements.size()), 1);
    return writePostgres(connection(), statements);
}

platform::DataPacket StatementRunner::read(const QString& text, const QVector<QVariant>& values) {
    // The link counts it: on PostgreSQL reads go in frames that share a round trip (see PgReader).
    return link_->read(text, values, insideWrite());
}

void StatementRunner::enterWrite(const std::function<void()>& begin) {
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    innerFailed_ = false;
    // Pinned before the begin, so that the begin and a rollback after its failure use the same
    // connection.
    transactionDb_ = link_->readWrite();
    try {
        if (begin)
            begin();
        else
            exec(link_->dialect().beginWrite());
    } catch (...) {
        // A begin sent along with more (the numbering lock) may have opened the transaction.
        if (link_)
            endTransaction(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Set only once the begin has succeeded; after a failed one there is no write to leave.
    depth_ = 1;
}

void StatementRunner::leaveWrite(bool commit, const std::vector<PgStatement>& along) {
    if (depth_ == 0)
        return;
    // An inner level sends its closing statements at once but no COMMIT. One failure sticks in
    // innerFailed_ even if later inner writes succeed.
    if (depth_ > 1) {
        for (const PgStatement& s : commit ? along : std::vector<PgStatement>())
            exec(s.text, s.values);
        --depth_;
        innerFailed_ = innerFailed_ || !commit;
        return;
    }
    // Cleared before anything is sent, so if the commit throws, the destructor does not try to end
    // the write again.
    depth_ = 0;
    if (commit && innerFailed_) {
        abandon();
        throw SqlFailure(QSqlError(QStringLiteral("wx"),
                                   QStringLiteral("a write inside the transaction failed"),
                                   QSqlError::TransactionError));
    }
    if (commit)
        endTransaction(QStringLiteral("COMMIT"), along);
    else
        abandon();
}

void StatementRunner::abandon() {
    // With deferred_ set no ROLLBACK is sent, only the local state is dropped; commitWith() is
    // what sends the deferred statements, together with the COMMIT.
    if (!deferred_) {
        endTransaction(QStringLiteral("ROLLBACK"));
        return;
    }
    failed_ = QSqlQuery();
    transactionDb_ = QSqlDatabase();
}

void StatementRunner::commitWith(const std::vector<PgStatement>& along) {
    if (!link_->dialect().isPostgres()) {
        for (const PgStatement& s : along)
            exec(s.text, s.values);
        exec(QStringLiteral("COMMIT"));
        return;
    }
    // The order is deferred statements, closing ones, COMMIT, all in one round trip. With three
    // deferred and one closing, the COMMIT has index 4, and a refusal at index 3 means the closing
    // one.
    std::vector<PgStatement> statements = deferred_ ? deferred_->statements() : std::vector<PgStatement>();
    statements.insert(statements.end(), along.begin(), along.end());
    statements.push_back({QStringLiteral("COMMIT"), {}});
    std::vector<PgOutcome> outcomes = pipeline(statements);
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].refusal)
            throw PipelineRefusal(i, *outcomes[i].refusal);
    // Reached only when no outcome is a refusal; the list also holds the outcomes of the closing
    // statements and the COMMIT.
    if (deferred_)
        deferred_->setOutcomes(std::move(outcomes));
}

void StatementRunner::endTransaction(const QString& statement, const std::vector<PgStatement>& along) {
    const bool commit = statement == QLatin1String("COMMIT");
    try {
        // A rollback is no step of a write: the hook does not see it.
        if (commit)
            commitWith(along);
        else
            send(statement, {});
    } catch (const SqlFailure&) {
        failed_ = QSqlQuery();
        // A commit refused (a busy SQLite file, a statement sent along with it) leaves the
        // transaction open: it ends here.
        if (commit)
            try {
                send(QStringLiteral("ROLLBACK"), {});
            } catch (const SqlFailure&) {
            }
        // Let go only after the ROLLBACK, which connection() must send on the transaction's own
        // connection.
        transactionDb_ = QSqlDatabase();
        if (commit)
            throw;
        // Nothing more to do when even a rollback fails: the server drops the transaction.
    }
    failed_ = QSqlQuery();
    transactionDb_ = QSqlDatabase();
}

// Returns normally when the error is not a lost connection. Otherwise the link is dropped before
// the throw, so link_ is null until setLink() is called again.
void StatementRunner::raiseIfLost(const QSqlError& error, const QString& origin) {
    if (!link_ || !link_->dialect().isConnectionLost(link_->readWrite(), error))
        return;
    dropLink();
    throw platform::ConnectionLostError(connectionLostMessage(), origin);
}

// Never returns: an error that fits no special case ends in the general refusal. A lost connection
// is tested first, as the later tests need a link.
void StatementRunner::raise(const QSqlError& error, const QString& origin) {
    raiseIfLost(error, origin);
    if (link_ && link_->dialect().isBusy(error))
        throw WorkstationBusyError(busyMessage(), origin + QStringLiteral(": ") + error.text());
    if (link_ && link_->dialect().isAccessRefused(error))
        throw platform::DatabaseError(accessRefusedMessage(), origin + QStringLiteral(": ") + error.text());
    if (link_ && link_->dialect().isReadOnlyViolation(error)) {
        // Has the link reopen before the next write; this one still fails.
        link_->reopenBeforeNextWrite();
        throw platform::DatabaseError(readOnlyMessage(), origin);
    }
    throw platform::DatabaseError(refusalMessage(error), origin);
}
