// One-row lookups through a read-only provider, each with its own literal as the module's lookups
// send them, against one prepared query re-bound for each; a large result through the same provider;
// the volume fill the other benchmarks use; and the chain list read in its packets of 1,000 headers.
// SQLite always; PostgreSQL too when WX_PG_PORT names a running server (WX_PG_HOST, WX_PG_USER,
// WX_PG_PASSWORD, WX_PG_DB as for the tests).
#include "DemoDatabase.h"
#include "data/TDtmNmTivar.h"
#include "host/ModuleServer.h"
#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include "BenchMain.h"
#include "ScratchDatabase.h"
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kEmployees = 10000;
constexpr int kLookups = 10000;

/// A scratch database of one engine with the volume data, and a connection of the module's server.
class Backend {
public:
    explicit Backend(bool postgres)
        : scratch_(postgres ? fixtures::ScratchDatabase::Engine::Postgres
                            : fixtures::ScratchDatabase::Engine::Sqlite) {
        QSqlDatabase db = scratch_.sql();
        demo::createSchema(db);
        demo::fillVolume(db, 1, 10, 1, kEmployees);
        useModuleServer(connection_);
        connection_.open(scratch_.session());
    }
    ~Backend() { connection_.close(); }
    Provider& lookup() { return connection_.provider(QStringLiteral("DtsPConsulta")); }
    QSqlDatabase sql() const { return scratch_.sql(); }
    const SessionValues& session() const { return scratch_.session(); }

private:
    fixtures::ScratchDatabase scratch_;
    SDCOMConnection connection_;
};

std::unique_ptr<Backend>& backend(bool postgres) {
    static std::unique_ptr<Backend> backends[2];
    std::unique_ptr<Backend>& b = backends[postgres ? 1 : 0];
    if (!b) {
        b = std::make_unique<Backend>(postgres);
        bench::onShutdown([&b] { b.reset(); });
    }
    return b;
}

void BM_ProviderLookup(benchmark::State& state) {
    Backend& b = *backend(state.range(0) == 1);
    int i = 0;
    for (auto _ : state) {
        const QString text =
            QStringLiteral("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = %1 AND  COD_EMPR = 1")
                .arg(i++ % kEmployees + 1);
        const platform::DataPacket packet = b.lookup().open(text);
        if (packet.rows.size() != 1)
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(packet.rows.front().front());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PreparedLookup(benchmark::State& state) {
    Backend& b = *backend(state.range(0) == 1);
    QSqlQuery q(b.sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = ? AND  COD_EMPR = ?"));
    int i = 0;
    for (auto _ : state) {
        q.bindValue(0, double(i++ % kEmployees + 1));
        q.bindValue(1, 1);
        if (!q.exec() || !q.next())
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(q.value(0));
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor of a lookup whose literal changes: a plain query that the engine parses every time.
void BM_PlainLiteralLookup(benchmark::State& state) {
    Backend& b = *backend(state.range(0) == 1);
    QSqlQuery q(b.sql());
    q.setForwardOnly(true);
    int i = 0;
    for (auto _ : state) {
        const QString text =
            QStringLiteral("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = %1 AND  COD_EMPR = 1")
                .arg(i++ % kEmployees + 1);
        if (!q.exec(text) || !q.next())
            state.SkipWithError("no row");
        benchmark::DoNotOptimize(q.value(0));
    }
    state.SetItemsProcessed(state.iterations());
}

// A large result through a read-only provider: 100,000 rows of two columns, counted against the
// bounds as they arrive (on PostgreSQL one row at a time).
void BM_ProviderReadMany(benchmark::State& state) {
    Backend& b = *backend(state.range(0) == 1);
    const QString text =
        QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE "
                       "n < 100000) SELECT n, 'Cadena ' || n AS DES FROM r");
    for (auto _ : state) {
        const platform::DataPacket packet = b.lookup().open(text);
        if (packet.rows.size() != 100000)
            state.SkipWithError("not every row");
        benchmark::DoNotOptimize(packet.rows.data());
    }
}

// 10,000 chains of 10 lines in one transaction with prepared inserts.
void BM_FillVolume(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        Backend b(postgres);
        QSqlDatabase db = b.sql();
        state.ResumeTiming();
        demo::fillVolume(db, 2, 10000, 10, 2000);
    }
}

// Every packet of a company's chain list, as the window reads them: its command held to the company by
// a parameter, the headers by the filter, ten lines a chain beside them on SQLite as in the report's data
// (one on PostgreSQL, whose fill of a million lines takes minutes; its headers' index is the same). Each
// packet should cost the same, whatever its place in the list.
void BM_ListPackets(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    const int chains = int(state.range(1));
    fixtures::ScratchDatabase scratch(postgres ? fixtures::ScratchDatabase::Engine::Postgres
                                               : fixtures::ScratchDatabase::Engine::Sqlite);
    QSqlDatabase db = scratch.sql();
    demo::createSchema(db);
    demo::fillVolume(db, 1, chains, postgres ? 1 : 10, 100);
    SDCOMConnection connection;
    useModuleServer(connection);
    connection.open(scratch.session());
    TDtmNmTivar module;
    module.linkWindow(&connection, nullptr, nullptr);
    SClientDataSet& list = *module.QryNmTivar;
    list.setCommandText(QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = :FRM_EMPRESA"));
    list.params().paramByName(QStringLiteral("FRM_EMPRESA")) = {QStringLiteral("FRM_EMPRESA"),
                                                                platform::FieldType::SmallInt, 1};
    for (auto _ : state) {
        list.open();
        // As the report walks the chains the list has not read: packet after packet.
        std::size_t read = std::size_t(list.recordCount());
        for (SClientDataSet::UnreadPacket p{{}, list.lastReadKey(), true}; p.more;) {
            p = list.readUnread(p.lastKey);
            read += p.packet.rows.size();
        }
        if (read != std::size_t(chains))
            state.SkipWithError("not every chain");
        list.close();
    }
    module.linkWindow(nullptr, nullptr, nullptr);
    connection.close();
}

void engines(benchmark::internal::Benchmark* b) {
    b->Arg(0)->ArgName("postgres");
    if (!qgetenv("WX_PG_PORT").isEmpty())
        b->Arg(1);
}

BENCHMARK(BM_ProviderLookup)->Apply(engines)->Iterations(kLookups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreparedLookup)->Apply(engines)->Iterations(kLookups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLiteralLookup)->Apply(engines)->Iterations(kLookups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProviderReadMany)->Apply(engines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPackets)
    ->ArgsProduct({qgetenv("WX_PG_PORT").isEmpty() ? std::vector<int64_t>{0} : std::vector<int64_t>{0, 1},
                   {10000, 100000}})
    ->ArgNames({"postgres", "chains"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillVolume)->Apply(engines)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
