#pragma once

#include <functional>
#include <string>

namespace bench {

/// Runs `fn` once the application object is there, before the benchmarks run: for benchmarks that
/// register their cases then.
void beforeRun(std::function<void()> fn);

/// Runs `fn` after the benchmarks and before the application object goes: for fixtures that hold
/// widgets, connections or a database server's session.
void onShutdown(std::function<void()> fn);

/// Says why on the standard error and makes the binary end with status 1 after the benchmarks: for a
/// benchmark whose check of what it did failed.
void fail(const std::string& why);

} // namespace bench
