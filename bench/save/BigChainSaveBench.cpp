// A new chain of 10,000 lines saved with one press (the typing is not timed), on SQLite and on the
// PostgreSQL cluster that WX_PG_PORT names: the time the company's numbering lock is held for it.

#include "BenchMain.h"
#include "DemoDatabase.h"
#include "ScratchDatabase.h"
#include "WindowLinks.h"
#include "data/TDtmNmTivar.h"
#include "platform/runtime/Application.h"
#include "report/TDtmReporte.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCompany = 15;
// Read once at program start. An unset, non-numeric, zero or negative WX_BENCH_LINES gives 10,000;
// the benchmark's name stays the same whatever the count.
const int kLines = qEnvironmentVariableIntValue("WX_BENCH_LINES") > 0
                       ? qEnvironmentVariableIntValue("WX_BENCH_LINES")
                       : 10000;

void BM_SaveChainOf10000Lines(benchmark::State& state) {
    const bool postgres = state.range(0) != 0;
    if (postgres && qEnvironmentVariableIsEmpty("WX_PG_PORT")) {
        state.SkipWithError("WX_PG_PORT names no PostgreSQL cluster");
        return;
    }
    // Declared before the links and data modules, so it is destroyed after them.
    fixtures::ScratchDatabase database(postgres ? fixtures::ScratchDatabase::Engine::Postgres
                                                : fixtures::ScratchDatabase::Engine::Sqlite);
    QSqlDatabase db = database.sql();
    demo::createSchema(db);
    // One chain with one line is enough, but it must exist: the employee and contract for the new
    // lines are read from it below.
    demo::fillVolume(db, kCompany, 1, 1, 1);
    fixtures::WindowLinks links;
    links.open(database.session());
    TDtmNmTivar data;
    TDtmReporte reports;
    links.link(data, reports);
    fixtures::WindowLinks::openChainList(data, kCompany);
    MasterDetailSaver saver;
    saver.setMaster(data.QryNmTivar);
    saver.setScope(QStringLiteral("COD_EMPR"), kCompany);
    saver.setNumberedColumn(QStringLiteral("COD_CADE"));
    saver.addDetail({data.QryDetNmTivar, QStringLiteral("COD_CONS"), {}});
    // Taken before the loop, because append() moves the data set off the existing line onto a new
    // one.
    const QVariant employee = data.QryDetNmTivar->fieldByName(QStringLiteral("COD_EMPL"))->value();
    const QVariant contract = data.QryDetNmTivar->fieldByName(QStringLiteral("NRO_CONT"))->value();
    for (auto _ : state) {
        state.PauseTiming();
        data.QryNmTivar->append();
        data.QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(QStringLiteral("Diez mil"));
        // The chain is posted before its lines are appended, so they are added under it.
        data.QryNmTivar->post();
        for (int i = 0; i < kLines; ++i) {
            data.QryDetNmTivar->append();
            data.QryDetNmTivar->fieldByName(QStringLiteral("COD_EMPL"))->setValue(employee);
            data.QryDetNmTivar->fieldByName(QStringLiteral("NRO_CONT"))->setValue(contract);
            data.QryDetNmTivar->post();
        }
        // From here only save() is on the clock.
        state.ResumeTiming();
        saver.save();
    }
    // The count really used, which tells runs with a different WX_BENCH_LINES apart.
    state.counters["lines"] = kLines;
    state.SetLabel(postgres ? "PostgreSQL" : "SQLite");
}

// Argument 0 runs on SQLite and 1 on PostgreSQL. The single iteration saves one chain into a
// database that holds just the seeded one.
BENCHMARK(BM_SaveChainOf10000Lines)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
