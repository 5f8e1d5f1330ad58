/*
 * Keeps one process-wide callback that set() replaces and before() calls unless it is empty.
 */
#include "suite/sql/StatementHook.h"

namespace statement_hook {
namespace {

Hook& current() {
    static Hook hook;
    return hook;
}

} // namespace

void set(Hook hook) {
    current() = std::move(hook);
}

void before(const QString& text) {
    if (current())
        current()(text);
}

} // namespace statement_hook
