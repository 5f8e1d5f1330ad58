#pragma once

#include <functional>

namespace bench {

/// Runs `fn` after the benchmarks and before the application object goes: for fixtures that hold
/// widgets, connections or a database server's session.
void onShutdown(std::function<void()> fn);

} // namespace bench
