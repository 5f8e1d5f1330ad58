#pragma once
// Suite SQL layer: StatementRunner.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"
#include "suite/sql/PgWriter.h"
#include "suite/sql/SqlTraffic.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class DriverConnections;
class QSqlError;
class SavePipeline;

/// The one place statements leave for the database: it holds the open link of a connection, runs,
/// binds and pipelines statements on it, counts what it sends, calls the statement hook, keeps a
/// failed query until its transaction ends (PostgreSQL frees no statement in a failed one), knows the
/// open write transaction (see WriteUnit) and turns driver errors into the module's.
class WX_EXPORT StatementRunner {
public:
    StatementRunner();
    ~StatementRunner();
    StatementRunner(const StatementRunner&) = delete;
    StatementRunner& operator=(const StatementRunner&) = delete;

    void setLink(std::unique_ptr<DriverConnections> link);
    /// The open link, or null.
    DriverConnections* link() const { return link_.get(); }
    /// Closes the link after a loss; an open write transaction is forgotten (the server rolls it back).
    void dropLink();

    /// One statement prepared on the read-write connection with `values` bound in order. Throws
    /// SqlFailure.
    QSqlQuery exec(const QString& text, const QVector<QVariant>& values = {});
    /// The rows of one statement of ours run inside the open write transaction, "?" marks bound in order.
    QList<QVector<QVariant>> rows(const QString& text, const QVector<QVariant>& values);
    /// PostgreSQL: the statements in one round trip (see writePostgres). Throws SqlFailure.
    std::vector<PgOutcome> pipeline(const std::vector<PgStatement>& statements);
    /// One read-only statement of client text (see DriverConnections::read).
    platform::DataPacket read(const QString& text, const QVector<QVariant>& values);

    /// Whether a write transaction is open on the server (reads then run inside it).
    bool insideWrite() const { return depth_ > 0 && !deferred_; }
    /// PostgreSQL: the open write transaction sends nothing until its commit, which sends `pipeline`'s
    /// statements, then the commit's own, in one round trip (a refusal throws PipelineRefusal); reads
    /// meanwhile run as outside it (insideWrite() is false). Null: statements go as they come.
    void defer(SavePipeline* pipeline) { deferred_ = pipeline; }
    SavePipeline* deferred() const { return depth_ > 0 ? deferred_ : nullptr; }
    /// Forgets `pipeline` if it is the one deferred to (its owner is going away).
    void stopDeferring(const SavePipeline* pipeline) {
        if (deferred_ == pipeline)
            deferred_ = nullptr;
    }

    /// Raises platform::ConnectionLostError (and drops the link) when `error` says the database went
    /// away; returns otherwise.
    void raiseIfLost(const QSqlError& error, const QString& origin);
    /// The module's error for a driver's refusal: lost, busy, or the server's own words.
    [[noreturn]] void raise(const QSqlError& error, const QString& origin);

    const SqlTraffic& traffic() const { return traffic_; }
    SqlTraffic& traffic() { return traffic_; }

private:
    friend class WriteUnit;
    /// Enters one more write unit; the outermost runs `begin` (or the engine's own begin).
    void enterWrite(const std::function<void()>& begin);
    /// Leaves one: the outermost commits when `commit` and nothing inside failed, else rolls back.
    void leaveWrite(bool commit, const std::vector<PgStatement>& along = {});
    void endTransaction(const QString& statement, const std::vector<PgStatement>& along = {});
    /// Ends the open transaction without committing; a deferred one has sent nothing to undo.
    void abandon();
    void commitWith(const std::vector<PgStatement>& along);
    void sent(const QString& text);
    QSqlDatabase connection() const;
    QSqlQuery send(const QString& text, const QVector<QVariant>& values);

    SqlTraffic traffic_; // before link_, which counts its own set-up into it
    std::unique_ptr<DriverConnections> link_;
    int depth_ = 0;
    bool innerFailed_ = false;
    quint64 generation_ = 0;     // a new one per link: a unit of a dropped link ends without a word
    QSqlDatabase transactionDb_; // the connection the open transaction began on
    QSqlQuery failed_;
    SavePipeline* deferred_ = nullptr;
};
