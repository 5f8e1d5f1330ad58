/*
 * Pairs a successful enterWrite on the runner with one leaveWrite, skipped once the runner's
 * generation_ has moved on.
 */
#include "suite/sql/WriteUnit.h"

#include "suite/sql/StatementRunner.h"

WriteUnit::WriteUnit(StatementRunner& runner, const std::function<void()>& begin)
    : runner_(runner)
    , outer_(runner.depth_ == 0) {
    runner_.enterWrite(begin);
    generation_ = runner_.generation_;
}

WriteUnit::~WriteUnit() {
    rollback();
}

void WriteUnit::commit() {
    commit({});
}

void WriteUnit::commit(const std::vector<PgStatement>& along) {
    if (!open_)
        return;
    // Cleared before leaveWrite, which may throw: the destructor must not leave a second time.
    open_ = false;
    if (generation_ == runner_.generation_)
        runner_.leaveWrite(true, along);
}

void WriteUnit::rollback() {
    if (!open_)
        return;
    open_ = false;
    if (generation_ == runner_.generation_)
        runner_.leaveWrite(false);
}
