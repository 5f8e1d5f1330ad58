// Opening the chain window (the list with its first screen shown) and scrolling the list to its end, for a
// company of 50,000 chains of 20 lines, for the same company's 50,000 headers alone, and for the demo
// company. Runs on SQLite, and on PostgreSQL when WX_PG_PORT names a running cluster, there also through a
// relay that holds each direction 10 ms (a 20 ms link, the login included in the time). Counters: the heap
// that the open window holds, the process's peak resident size so far, and the round trips after the
// login.

#include "DemoDatabase.h"
#include "Memory.h"
#include "ScratchDatabase.h"
#include "TcpRelay.h"
#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/Application.h"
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
class BenchDatabase {
public:
    explicit BenchDatabase(fixtures::ScratchDatabase::Engine engine)
        : scratch_(engine) {
        QSqlDatabase db = scratch_.sql();
        demo::createSchema(db);
        demo::fillDemo(db);
        demo::fillVolume(db, kWithLines, kChains, kLinesPerChain, 1000);
        demo::fillVolume(db, kHeadersAlone, kChains, 0, 0);
        for (int company : {1, kWithLines, kHeadersAlone})
            scratch_.exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', %2)")
                              .arg(user())
                              .arg(company));
        scratch_.exec(QStringLiteral("ANALYZE"));
    }

    QString user() const {
        return scratch_.session().user.isEmpty() ? QStringLiteral("BENCH") : scratch_.session().user;
    }

    /// The server as the module reaches it: straight, or through a relay of its own.
    QString server(bool slowLink) {
        const QString direct = scratch_.session().server;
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

    void load(int company, const QString& server) const {
        const SessionValues& s = scratch_.session();
        ModuleLoader::load(
            {s.protocol, s.alias, server, user(), s.password, QString::number(company), {}, {}});
        FrmNmTivar->show();
        QApplication::processEvents();
    }

private:
    fixtures::ScratchDatabase scratch_;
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
    return *DtmNmTivar->QryNmTivar;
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

std::vector<std::unique_ptr<BenchDatabase>>& databases() {
    static std::vector<std::unique_ptr<BenchDatabase>> all;
    return all;
}

std::vector<std::unique_ptr<Case>>& cases() {
    static std::vector<std::unique_ptr<Case>> all;
    return all;
}

void registerEngine(const std::string& engine, fixtures::ScratchDatabase::Engine kind) {
    databases().push_back(std::make_unique<BenchDatabase>(kind));
    BenchDatabase& database = *databases().back();
    const struct {
        const char* name;
        int company;
    } kinds[] = {{"chains_with_lines", kWithLines}, {"headers_alone", kHeadersAlone}, {"demo", 1}};
    for (const auto& k : kinds) {
        cases().push_back(std::make_unique<Case>(Case{&database, k.company, database.server(false)}));
        registerCase(engine + "/" + k.name, cases().back().get());
    }
    if (kind != fixtures::ScratchDatabase::Engine::Postgres)
        return;
    cases().push_back(std::make_unique<Case>(Case{&database, kWithLines, database.server(true)}));
    benchmark::RegisterBenchmark((engine + "_20ms_link/chains_with_lines/OpenWindow").c_str(), openWindow,
                                 cases().back().get())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::application();
    platform::application().setErrorHandler(
        [](const std::exception& e) { throw std::runtime_error(e.what()); });
    benchmark::Initialize(&argc, argv);
    registerEngine("sqlite", fixtures::ScratchDatabase::Engine::Sqlite);
    if (!qgetenv("WX_PG_PORT").isEmpty())
        registerEngine("postgres", fixtures::ScratchDatabase::Engine::Postgres);
    benchmark::RunSpecifiedBenchmarks();
    ModuleLoader::unload();
    cases().clear();
    databases().clear();
    benchmark::Shutdown();
    return 0;
}
