#pragma once
// suite/sql: the test hook that sees every statement a write sends.

#include <QString>
#include <functional>

/// For tests of interrupted saves: a function called with the text of every statement a write is about
/// to send (its begin and commit included), in this process. Empty: none.
namespace statement_hook {
using Hook = std::function<void(const QString& text)>;
void set(Hook hook);
/// Called by the statement runner before it sends `text`.
void before(const QString& text);
} // namespace statement_hook
