#pragma once
// What the benchmarks read of the process's memory (glibc and Linux).

#include <cstddef>

namespace bench {

/// Bytes the heap has handed out and not taken back.
std::size_t heapInUse();
/// The process's peak resident set (VmHWM) in KiB; 0 when the kernel does not say.
long peakRssKb();
/// Starts the peak resident set again from what is resident now.
void resetPeakRss();

} // namespace bench
