#pragma once

#include <functional>

namespace bench {

/// Runs `fn` once the application object is there, before the benchmarks run: for benchmarks that
/// register their cases then.
void beforeRun(std::function<void()> fn);

/// Runs `fn` after the benchmarks and before the application object goes: for fixtures that hold
/// widgets, connections or a database server's session.
void onShutdown(std::function<void()> fn);

} // namespace bench
