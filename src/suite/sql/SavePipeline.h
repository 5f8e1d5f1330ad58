#pragma once
// Suite SQL layer: SavePipeline, PipelineRefusal.

#include "platform/runtime/Export.h"
#include "suite/sql/PgWriter.h"
#include "suite/sql/SqlFailure.h"

#include <functional>
#include <vector>

/// The statements of a PostgreSQL save, gathered while the save is built and sent with its COMMIT in one
/// round trip: the numbering lock is held only while the server runs them, never while it waits for
/// the client. A statement that finds the rows other than the save expects fails on the server (the
/// rest of the pipeline is then skipped and nothing is stored); its `refused` names the reason.
class WX_EXPORT SavePipeline {
public:
    /// Runs after the transaction ended, with the server's refusal of its statement: throws the module's
    /// error for it, or returns to let the server's own words go.
    using Refused = std::function<void(const QSqlError&)>;

    /// Adds a statement ($1, $2, ... marks); returns its place, by which its answer is found.
    size_t add(PgStatement statement, Refused refused = {});
    const std::vector<PgStatement>& statements() const { return statements_; }
    bool empty() const { return statements_.empty(); }
    void refused(size_t at, const QSqlError& error) const;

    /// The answers of a committed pipeline, one per statement added.
    void setOutcomes(std::vector<PgOutcome> outcomes) { outcomes_ = std::move(outcomes); }
    const PgOutcome& outcome(size_t at) const { return outcomes_.at(at); }

    /// A statement written with "?" marks, as the numbering queries are, numbered for the server.
    static PgStatement withMarks(const QString& text, const QVector<QVariant>& values);
    /// The SQLSTATE of `1 / 0`: what the checks below raise.
    static bool isCheckRefusal(const QSqlError& error);
    /// A statement that fails unless `countQuery` (one row, one count) counts at least one row.
    static PgStatement requireSome(const PgStatement& countQuery);
    /// A statement that fails when `countQuery` counts any row.
    static PgStatement requireNone(const PgStatement& countQuery);
    /// A statement that fails unless the write `statement` touches a row (or the query `statement`, one
    /// that writes, gives one).
    static PgStatement requireTouched(const PgStatement& statement);

private:
    std::vector<PgStatement> statements_;
    std::vector<Refused> refused_;
    std::vector<PgOutcome> outcomes_;
};

/// The server refused statement `at` of a pipeline sent with a COMMIT: nothing was stored.
class PipelineRefusal : public SqlFailure {
public:
    PipelineRefusal(size_t at, const QSqlError& error)
        : SqlFailure(error)
        , at_(at) {}
    size_t at() const { return at_; }

private:
    size_t at_;
};
