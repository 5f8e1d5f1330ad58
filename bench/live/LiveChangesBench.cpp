// Another workstation saves a new chain while the chain window is open on its company (the demo
// company, and one of 50,000 chains): the time from its COMMIT (its save returning) to the row in the
// window's list, over 100 saves (median and worst as counters, the mean as the time); and what the open
// window sends in 3 s while nothing changes, with how often it read SQLite's change counter (shown,
// hidden, and while the clerk types). Runs on SQLite, and on PostgreSQL when WX_PG_PORT names a running
// cluster.

#include "DemoDatabase.h"
#include "ModuleBench.h"
#include "host/ModuleLoader.h"
#include "host/ModuleObjects.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/form/RemoteChanges.h"
#include "suite/providers/ChainsWatcher.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kSaves = 100;
constexpr int kIdleMs = 3000;
constexpr int kDeadlineMs = 10000;
constexpr int kLongHistory = 12;
constexpr int kChains = 50000;

platform::DataSet& headers() {
    return bench::chainHeaders();
}

/// The demo data and a company of kChains chain headers.
class BenchDatabase : public bench::ModuleDatabase {
public:
    explicit BenchDatabase(bench::Engine engine)
        : ModuleDatabase(engine, [](QSqlDatabase& db) { demo::fillVolume(db, kLongHistory, kChains, 0, 0); },
                         {1, kLongHistory}) {}
    void load(int company) const {
        ModuleDatabase::load(company);
        headers().fetchAllRows(); // the list whole, as it is a moment after the open
    }
    /// Sessions of the database, other than the one asking, that ran anything since `since` (server time).
    int sessionsActiveSince(const QDateTime& since) const {
        QSqlQuery q(sql());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND pid <> pg_backend_pid() AND state_change > ?"));
        q.addBindValue(since);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }
    QDateTime serverNow() const {
        QSqlQuery q(sql());
        q.exec(QStringLiteral("SELECT LOCALTIMESTAMP"));
        return q.next() ? q.value(0).toDateTime() : QDateTime();
    }
};

/// The other workstation: the company's chain headers and the window's saver, on a connection of its own.
class OtherWorkstation {
public:
    OtherWorkstation(const SessionValues& session, const QString& serverName, int company) {
        connection_.setServerName(serverName);
        connection_.open(session);
        chains_.setRemoteServer(&connection_);
        chains_.setProviderName(QStringLiteral("DtsPNmTivar"));
        chains_.setSMainTable(QStringLiteral("NM_TIVAR"));
        chains_.setCommandText(
            QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = %1 AND COD_CONS = -1 AND "
                           "COD_CADE > 99999")
                .arg(company));
        saver_.setMaster(&chains_);
        saver_.setScope(QStringLiteral("COD_EMPR"), company);
        chains_.open();
    }
    void add(int company, int chain) {
        chains_.append();
        chains_.fieldByName(QStringLiteral("COD_EMPR"))->setValue(company);
        chains_.fieldByName(QStringLiteral("COD_CADE"))->setValue(chain);
        chains_.fieldByName(QStringLiteral("COD_CONS"))->setValue(-1);
        chains_.fieldByName(QStringLiteral("DES_CADE"))->setValue(QStringLiteral("De otra estación"));
        chains_.post();
        saver_.save();
    }

private:
    SDCOMConnection connection_;
    SClientDataSet chains_;
    MasterDetailSaver saver_;
};

/// Runs the event loop for `ms`, or until `rows` tells that rows were read again in place.
void runEventsUntil(int ms, platform::DataSource* rows = nullptr) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (rows)
        QObject::connect(rows, &platform::DataSource::rowsMerged, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Case {
    const BenchDatabase* db;
    int company;
};

void commitToScreen(benchmark::State& state, const Case* c) {
    const BenchDatabase* db = c->db;
    db->load(c->company);
    OtherWorkstation other(db->session(), FrmNmTivar->DCOMCnction->serverName(), c->company);
    const platform::Field* number = headers().fieldByName(QStringLiteral("COD_CADE"));
    int chain = 100000;
    std::vector<double> seconds;
    for (auto _ : state) {
        const int before = headers().recordCount();
        other.add(c->company, ++chain);
        QElapsedTimer clock;
        clock.start();
        if (headers().recordCount() == before)
            runEventsUntil(kDeadlineMs, FrmNmTivar->dtsFrm);
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        if (headers().valueAt(headers().recordCount() - 1, number).toInt() != chain)
            throw std::runtime_error("the saved chain did not reach the window: " +
                                     FrmNmTivar->LblAviso->text().toStdString());
        state.SetIterationTime(elapsed);
        seconds.push_back(elapsed);
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000.0;
    state.counters["worst_ms"] = seconds.back() * 1000.0;
    ModuleLoader::unload();
    QApplication::processEvents();
}

void idleCost(benchmark::State& state, const Case* c) {
    const BenchDatabase* db = c->db;
    db->load(c->company);
    runEventsUntil(500); // the list's idle packets and the first read of the counter
    int statements = 0, reads = 0, sessions = 0;
    for (auto _ : state) {
        const QDateTime since = db->postgres() ? db->serverNow() : QDateTime();
        const int sent = FrmNmTivar->DCOMCnction->traffic().statements;
        const int counter = FrmNmTivar->remoteChanges().watcher().counterReads();
        runEventsUntil(kIdleMs);
        statements = FrmNmTivar->DCOMCnction->traffic().statements - sent;
        reads = FrmNmTivar->remoteChanges().watcher().counterReads() - counter;
        sessions = db->postgres() ? db->sessionsActiveSince(since) : 0;
    }
    // No reading of the counter while the window is hidden, nor while the clerk types.
    const auto readsWhile = [](const std::function<void()>& start, const std::function<void()>& end) {
        start();
        const int before = FrmNmTivar->remoteChanges().watcher().counterReads();
        runEventsUntil(kIdleMs);
        const int read = FrmNmTivar->remoteChanges().watcher().counterReads() - before;
        end();
        return read;
    };
    state.counters["counter_reads_hidden"] =
        readsWhile([] { FrmNmTivar->hide(); }, [] { FrmNmTivar->show(); });
    state.counters["counter_reads_typing"] = readsWhile([] { headers().edit(); }, [] { headers().cancel(); });
    state.counters["statements"] = statements;
    state.counters["server_sessions_active"] = sessions;
    state.counters["counter_reads"] = reads;
    ModuleLoader::unload();
    QApplication::processEvents();
}

void registerEngine(const std::string& engine, bench::Engine kind) {
    const BenchDatabase* database = bench::keep(std::make_unique<BenchDatabase>(kind));
    const struct {
        const char* name;
        int company;
    } kinds[] = {{"demo", 1}, {"chains_50000", kLongHistory}};
    const Case* demo = nullptr;
    for (const auto& k : kinds) {
        const Case* c = bench::keep(std::make_unique<Case>(Case{database, k.company}));
        if (!demo)
            demo = c;
        const std::string name = engine + "/" + k.name;
        benchmark::RegisterBenchmark((name + "/CommitToScreen").c_str(), commitToScreen, c)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(kSaves);
    }
    benchmark::RegisterBenchmark((engine + "/demo/IdleFor3s").c_str(), idleCost, demo)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

[[maybe_unused]] const bool registered = bench::forEachEngine(registerEngine);

} // namespace
