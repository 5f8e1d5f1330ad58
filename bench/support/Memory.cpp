/*
 * Reads heap use from glibc's allocator and the resident peak from procfs.
 */
#include "Memory.h"

#include <fstream>
#include <malloc.h>
#include <string>

namespace bench {

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

long peakRssKb() {
    std::ifstream status("/proc/self/status");
    // stol skips the blanks after the colon and stops at the unit.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
