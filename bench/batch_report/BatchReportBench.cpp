// `wxhost --report FILE` of one company of 10,000 and of 100,000 chains of 10 lines, to PDF and to
// .xlsx, each run as a process of its own: its time and its peak resident memory (the kernel's count
// for that process alone). SQLite in a temporary folder; the database of each size is made once.
#include "DemoDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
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
    double peakMb = 0;
};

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
    return {took.count(), double(usage.ru_maxrss) / 1024.0};
}

void BM_BatchReport(benchmark::State& state) {
    const int chains = int(state.range(0));
    const bool xlsx = state.range(1) != 0;
    const QString db = database(chains);
    const QString out =
        folder().filePath(QStringLiteral("cadenas-%1.%2").arg(chains).arg(xlsx ? "xlsx" : "pdf"));
    Run run;
    for (auto _ : state) {
        run = runHost({"--server", db.toStdString(), "--user", "ADMIN", "--company", std::to_string(kCompany),
                       "--report", out.toStdString()});
        state.SetIterationTime(run.seconds);
    }
    state.counters["chains"] = chains;
    state.counters["peak_rss_MB"] = run.peakMb;
}

} // namespace

BENCHMARK(BM_BatchReport)
    ->ArgNames({"chains", "xlsx"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
