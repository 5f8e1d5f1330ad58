// The main of every benchmark: a headless QApplication and the process's application object, as the
// host program has them, then Google Benchmark with the cases a benchmark registers at run time.

#include "BenchMain.h"
#include "platform/runtime/Application.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <vector>

namespace bench {
namespace {
std::vector<std::function<void()>>& startHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

std::vector<std::function<void()>>& shutdownHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

void beforeRun(std::function<void()> fn) {
    startHooks().push_back(std::move(fn));
}

void onShutdown(std::function<void()> fn) {
    shutdownHooks().push_back(std::move(fn));
}

} // namespace bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::application();
    benchmark::Initialize(&argc, argv);
    for (const auto& fn : bench::startHooks())
        fn();
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& fn : bench::shutdownHooks())
        fn();
    benchmark::Shutdown();
    return 0;
}
