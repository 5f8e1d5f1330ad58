// `wxhost --report FILE` of one company of 10,000 and of 100,000 chains of 10 lines, to PDF and to
// .xlsx, each run as a process of its own: its time, its processor time and its peak resident memory
// (the kernel's counts for that process alone). The two sizes of a format are run in turns (10,000,
// 100,000, 10,000, ... 10,000), so that a change of the shared machine's load weighs on both; each
// size gives the median of its runs (WX_BENCH_REPORT_TURNS runs of 100,000 chains, 3 unless set, and
// one more of 10,000) and the highest peak. SQLite in a temporary folder; the database of each size is
// made once.
#include "DemoDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kCompany = 1;
constexpr int kLinesPerChain = 10;
constexpr int kSmall = 10000;
constexpr int kLarge = 100000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

/// The demo database with `chains` more chains of kLinesPerChain lines in company kCompany. With
/// WX_BENCH_DB_DIR set, made there once and used again by later runs (the 100,000 chains take minutes).
QString database(int chains) {
    static std::map<int, QString> made;
    if (const auto found = made.find(chains); found != made.end())
        return found->second;
    const QString kept = qEnvironmentVariable("WX_BENCH_DB_DIR");
    const QString file =
        (kept.isEmpty() ? folder().path() : kept) + QStringLiteral("/chains-%1.db").arg(chains);
    if (!kept.isEmpty() && QFileInfo::exists(file))
        return made[chains] = file;
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(partial);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        demo::createSchema(db);
        demo::fillDemo(db);
        demo::fillVolume(db, kCompany, chains, kLinesPerChain, 2000);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    if (!QFile::rename(partial, file))
        throw std::runtime_error("the database cannot be named");
    return made[chains] = file;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0;
};

double secondsOf(const timeval& time) {
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

Run runHost(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = WX_HOST_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("the host program does not start");
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the host program failed");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime),
            double(usage.ru_maxrss) / 1024.0};
}

Run report(int chains, bool xlsx) {
    const QString out =
        folder().filePath(QStringLiteral("cadenas-%1.%2").arg(chains).arg(xlsx ? "xlsx" : "pdf"));
    return runHost({"--server", database(chains).toStdString(), "--user", "ADMIN", "--company",
                    std::to_string(kCompany), "--report", out.toStdString()});
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// What the runs of one size gave: median and shortest times, the highest peak.
struct Figures {
    double seconds = 0;
    double cpuSeconds = 0;
    double minSeconds = 0;
    double minCpuSeconds = 0;
    double peakMb = 0;
    int runs = 0;
};

Figures figuresOf(const std::vector<Run>& runs) {
    std::vector<double> seconds, cpu;
    Figures figures;
    for (const Run& run : runs) {
        seconds.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        figures.peakMb = std::max(figures.peakMb, run.peakMb);
    }
    figures.seconds = median(seconds);
    figures.cpuSeconds = median(cpu);
    figures.minSeconds = *std::min_element(seconds.begin(), seconds.end());
    figures.minCpuSeconds = *std::min_element(cpu.begin(), cpu.end());
    figures.runs = int(runs.size());
    return figures;
}

int turns() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("WX_BENCH_REPORT_TURNS", &ok);
    return ok && asked > 0 ? asked : 3;
}

/// Both sizes of a format, run in turns once (the first size's case runs them, the other reads them).
const std::map<int, Figures>& inTurns(bool xlsx) {
    static std::map<bool, std::map<int, Figures>> measured;
    if (const auto found = measured.find(xlsx); found != measured.end())
        return found->second;
    std::vector<Run> small{report(kSmall, xlsx)};
    std::vector<Run> large;
    for (int turn = turns(); turn > 0; --turn) {
        large.push_back(report(kLarge, xlsx));
        small.push_back(report(kSmall, xlsx));
    }
    return measured[xlsx] = {{kSmall, figuresOf(small)}, {kLarge, figuresOf(large)}};
}

void BM_BatchReport(benchmark::State& state) {
    const int chains = int(state.range(0));
    const bool xlsx = state.range(1) != 0;
    Figures figures;
    for (auto _ : state) {
        figures = inTurns(xlsx).at(chains);
        state.SetIterationTime(figures.seconds);
    }
    state.counters["chains"] = chains;
    state.counters["runs"] = figures.runs;
    state.counters["cpu_s"] = figures.cpuSeconds;
    state.counters["min_s"] = figures.minSeconds;
    state.counters["min_cpu_s"] = figures.minCpuSeconds;
    state.counters["peak_rss_MB"] = figures.peakMb;
}

} // namespace

BENCHMARK(BM_BatchReport)
    ->ArgNames({"chains", "xlsx"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
