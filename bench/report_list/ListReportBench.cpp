// The list report (ListRows.h) of 1,000, 10,000 and 100,000 rows written to a PDF by three engines in
// the same run, each as a process of its own: the module's report engine, KReport 3.2 (Qt 5, built
// apart under bench/peer_kreport; its runner's path in WX_KREPORT_LIST_RUNNER) and plain QPdfWriter
// drawing. Each run's wall time and the kernel's peak resident memory of that process.
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts one runner process per iteration, waits for it and takes its wall time and peak memory
// from outside. The benchmarks are registered while static objects are initialised, one for each
// engine and row count, and each leads to listReport(), which builds the command line and calls
// runProcess(). The child inherits this process's environment. A separate process is needed
// because the kernel keeps the peak as a maximum over a process's whole life, so runs sharing one
// would hide each other's figures.
extern char** environ;

namespace {

// The defaults describe a failed run, so returning {} is enough to report one.
struct Run {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

Run runProcess(std::vector<std::string> argv) {
    std::vector<char*> args;
    // The pointers refer to the strings of the by-value parameter, so argv must not change or go
    // away before the spawn.
    for (std::string& a : argv)
        args.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Drops the page count the runners print. Standard error is still inherited, so their messages
    // remain visible.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // Returns an error number rather than -1, and takes args[0] as a path without searching PATH.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage would merge all children waited
    // for.
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Linux reports ru_maxrss in kilobytes. A child killed by a signal fails WIFEXITED and counts
    // as failed.
    return {took.count(), double(usage.ru_maxrss) / 1024.0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

std::string kreportRunner() {
    const char* path = std::getenv("WX_KREPORT_LIST_RUNNER");
    // An unset variable and a path that cannot be executed both give an empty string, which makes
    // the caller skip the benchmark.
    return path && access(path, X_OK) == 0 ? path : std::string();
}

void listReport(benchmark::State& state, const std::string& engine, int rows) {
    // One directory serves every run and is removed at exit; each run writes to the same file
    // name.
    static QTemporaryDir dir;
    const std::string out = dir.filePath(QStringLiteral("lista.pdf")).toStdString();
    std::vector<std::string> argv;
    if (engine == "kreport") {
        const std::string runner = kreportRunner();
        if (runner.empty()) {
            state.SkipWithError("KReport runner not built: scripts/bench.sh builds bench/peer_kreport");
            return;
        }
        argv = {runner, std::to_string(rows), out};
    } else {
        argv = {WX_LIST_RUNNER, engine, std::to_string(rows), out};
    }
    double peak = 0;
    for (auto _ : state) {
        const Run run = runProcess(argv);
        if (!run.ok) {
            state.SkipWithError("the runner failed");
            return;
        }
        // Hands over the measured time, which UseManualTime() below makes the benchmark's result.
        state.SetIterationTime(run.seconds);
        // The highest peak of all iterations is kept, not their mean.
        peak = std::max(peak, run.peakMb);
    }
    state.counters["rows"] = rows;
    state.counters["peak_rss_MB"] = peak;
}

[[maybe_unused]] const bool registered = [] {
    for (const char* engine : {"module", "kreport", "plain"})
        for (const int rows : {1000, 10000, 100000})
            benchmark::RegisterBenchmark(
                (std::string("BM_ListReport/") + engine + "/" + std::to_string(rows)).c_str(),
                [engine, rows](benchmark::State& state) { listReport(state, engine, rows); })
                ->Iterations(rows == 1000    ? 5
                             : rows == 10000 ? 3
                                             : 1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
