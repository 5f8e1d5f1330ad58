// Opening the chain window (the list with its first screen shown) and scrolling the list to its end, for a
// company of 50,000 chains of 20 lines, for the same company's 50,000 headers alone, and for the demo
// company. Runs on SQLite, and on PostgreSQL when WX_PG_PORT names a running cluster, there also through a
// relay that holds each direction 10 ms (a 20 ms link, the login included in the time). Counters: the heap
// that the open window holds, the process's peak resident size so far, and the round trips after the
// login.

#include "DemoDatabase.h"
#include "Memory.h"
#include "ModuleBench.h"
#include "TcpRelay.h"
#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/data/DataSet.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/session/SessionGlobals.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kChains = 50000;
constexpr int kLinesPerChain = 20;
constexpr int kWithLines = 11;
constexpr int kHeadersAlone = 12;

/// One database per engine: the demo data, a company of kChains chains of kLinesPerChain lines, and a
/// company of kChains headers alone.
class BenchDatabase : public bench::ModuleDatabase {
public:
    explicit BenchDatabase(bench::Engine engine)
        : ModuleDatabase(engine,
                         [](QSqlDatabase& db) {
                             demo::fillVolume(db, kWithLines, kChains, kLinesPerChain, 1000);
                             demo::fillVolume(db, kHeadersAlone, kChains, 0, 0);
                         },
                         {1, kWithLines, kHeadersAlone}) {}

    /// The server as the module reaches it: straight, or through a relay of its own.
    QString server(bool slowLink) {
        const QString direct = session().server;
        if (!slowLink)
            return direct;
        if (!relay_) {
            const QString host = direct.section(QLatin1Char(':'), 0, 0);
            const auto port = std::uint16_t(direct.section(QLatin1Char(':'), 1).toUInt());
            const std::chrono::milliseconds oneWay{10};
            relay_ = std::make_unique<fixtures::TcpRelay>(host.toStdString(), port,
                                                          fixtures::TcpRelay::Options{oneWay, oneWay});
        }
        return direct.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + QString::number(relay_->port());
    }

private:
    std::unique_ptr<fixtures::TcpRelay> relay_;
};

struct Case {
    const BenchDatabase* database;
    int company;
    QString server;
    void load() const { database->load(company, server); }
};

qint64 roundTrips() {
    return DtmNmTivar->QryNmTivar->remoteServer()->traffic().roundTrips;
}

platform::DataSet& headers() {
    return bench::chainHeaders();
}

void openWindow(benchmark::State& state, const Case* c) {
    double held = 0;
    int rows = 0;
    qint64 trips = 0;
    for (auto _ : state) {
        const double before = double(bench::heapInUse());
        c->load();
        state.PauseTiming();
        held = (double(bench::heapInUse()) - before) / (1024.0 * 1024.0);
        rows = headers().recordCount();
        trips = roundTrips();
        ModuleLoader::unload();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = held;
    state.counters["peak_rss_MB"] = double(bench::peakRssKb()) / 1024.0;
    state.counters["headers"] = rows;
    state.counters["round_trips"] = double(trips);
}

void scrollToEnd(benchmark::State& state, const Case* c) {
    int rows = 0;
    for (auto _ : state) {
        c->load();
        headers().last();
        QApplication::processEvents();
        state.PauseTiming();
        rows = headers().recNo();
        ModuleLoader::unload();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["last_row"] = rows;
}

void registerCase(const std::string& name, const Case* c) {
    benchmark::RegisterBenchmark((name + "/OpenWindow").c_str(), openWindow, c)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((name + "/OpenAndScrollToEnd").c_str(), scrollToEnd, c)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
}

void registerEngine(const std::string& engine, bench::Engine kind) {
    BenchDatabase& database = *bench::keep(std::make_unique<BenchDatabase>(kind));
    const struct {
        const char* name;
        int company;
    } kinds[] = {{"chains_with_lines", kWithLines}, {"headers_alone", kHeadersAlone}, {"demo", 1}};
    for (const auto& k : kinds)
        registerCase(engine + "/" + k.name,
                     bench::keep(std::make_unique<Case>(Case{&database, k.company, database.server(false)})));
    if (kind != bench::Engine::Postgres)
        return;
    benchmark::RegisterBenchmark(
        (engine + "_20ms_link/chains_with_lines/OpenWindow").c_str(), openWindow,
        bench::keep(std::make_unique<Case>(Case{&database, kWithLines, database.server(true)})))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
}

[[maybe_unused]] const bool registered = bench::forEachEngine(registerEngine);

} // namespace
