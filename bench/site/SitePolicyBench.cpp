// The cost of row-level security on PostgreSQL: the 100,000-row chain open and the 20,000-row value
// list query through the module's providers, logged in as a clerk (policies apply) and as the owner
// (they do not). Needs a running server: WX_PG_PORT (and WX_PG_HOST, WX_PG_USER, WX_PG_PASSWORD,
// WX_PG_DB as for the tests); without it nothing is registered.
#include "ClerkLogins.h"
#include "DemoDatabase.h"
#include "SiteSchema.h"
#include "host/ModuleServer.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"

#include "BenchMain.h"
#include "ScratchDatabase.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString kChains = QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = 1");
// The employee picker's query, as the window gives it to the value list.
const QString kValueList =
    QStringLiteral(" SELECT A.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, A.NRO_CONT  FROM NM_CONTR A, BI_EMPLE B  "
                   "WHERE B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL    AND A.IND_ACTI = 'A'    AND "
                   "A.COD_EMPR = 1");

/// A site database: company 1 with 10,000 chains of 9 lines and 20,000 employees, company 2 with
/// rows the clerk may not see, and connections as the owner and as a clerk of company 1.
class Site {
public:
    Site()
        : scratch_(fixtures::ScratchDatabase::Engine::Postgres) {
        QSqlDatabase db = scratch_.sql();
        site::applySchema(db);
        demo::fillVolume(db, 1, 10000, 9, 20000);
        demo::fillVolume(db, 2, 2000, 9, 5000);
        SessionValues clerk = scratch_.session();
        clerk.user = QStringLiteral("b") + clerk.alias.mid(4, 7);
        clerk.password = QStringLiteral("bench-only-") + clerk.alias;
        site::setClerk(db, {clerk.user, {1}, false, clerk.password});
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
        useModuleServer(owner_);
        useModuleServer(clerk_);
        owner_.open(scratch_.session());
        clerk_.open(clerk);
    }
    SDCOMConnection& as(bool clerk) { return clerk ? clerk_ : owner_; }

private:
    fixtures::ScratchDatabase scratch_;
    SDCOMConnection owner_;
    SDCOMConnection clerk_;
};

Site& site() {
    static std::unique_ptr<Site> s;
    if (!s) {
        s = std::make_unique<Site>();
        bench::onShutdown([] { s.reset(); });
    }
    return *s;
}

void openBench(benchmark::State& state, const char* provider, const QString& text) {
    SDCOMConnection& connection = site().as(state.range(0) == 1);
    std::size_t rows = 0;
    for (auto _ : state) {
        const platform::DataPacket packet = connection.provider(QString::fromLatin1(provider)).open(text);
        rows = packet.rows.size();
        benchmark::DoNotOptimize(packet.rows.data());
    }
    state.counters["rows"] = double(rows);
}

void BM_OpenChains(benchmark::State& state) {
    openBench(state, "DtsPNmTivar", kChains);
}

void BM_ValueListQuery(benchmark::State& state) {
    openBench(state, "DtsPTemporal", kValueList);
}

void ownerAndClerk(benchmark::internal::Benchmark* b) {
    b->ArgName("clerk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

// Registered only when a server is named.
const bool registered = [] {
    if (qgetenv("WX_PG_PORT").isEmpty())
        return false;
    benchmark::RegisterBenchmark("BM_OpenChains", BM_OpenChains)->Apply(ownerAndClerk)->Iterations(10);
    benchmark::RegisterBenchmark("BM_ValueListQuery", BM_ValueListQuery)
        ->Apply(ownerAndClerk)
        ->Iterations(50);
    return true;
}();

} // namespace
