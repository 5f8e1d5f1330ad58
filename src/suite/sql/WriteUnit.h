#pragma once
// Suite SQL layer: WriteUnit.

#include "platform/runtime/Export.h"

#include "suite/sql/PgWriter.h"

#include <functional>
#include <vector>

class StatementRunner;

/// A counted unit of writing on a runner: the outermost begins the transaction and commits it, the ones
/// opened inside it only count, so that a provider's rows land with the save that holds it. Left without
/// commit() (an exception, an early return) the outermost rolls back, and an inner one makes the
/// outermost roll back too. Failures of the begin and the commit throw SqlFailure.
class WX_EXPORT WriteUnit {
public:
    /// `begin` sends the outermost begin with whatever goes along with it; empty: the engine's own.
    explicit WriteUnit(StatementRunner& runner, const std::function<void()>& begin = {});
    ~WriteUnit();
    WriteUnit(const WriteUnit&) = delete;
    WriteUnit& operator=(const WriteUnit&) = delete;

    void commit();
    /// Commits with `along` sent just before the commit: on PostgreSQL in its round trip. Inner units
    /// send them at once.
    void commit(const std::vector<PgStatement>& along);
    /// Ends the unit now without committing (before an error is raised, so that nothing stays).
    void rollback();
    bool isOuter() const { return outer_; }

private:
    StatementRunner& runner_;
    unsigned long long generation_;
    bool open_ = true;
    bool outer_;
};
