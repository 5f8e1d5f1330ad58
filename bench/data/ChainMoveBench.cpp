// Moving the master to a chain of 1,000 lines with employees costs one query of the lines and one of
// the names of all their employees. Set against one query that joins the same lines with their names.
// Runs on SQLite, and on PostgreSQL when WX_PG_PORT names a running cluster (WX_PG_HOST, WX_PG_USER,
// WX_PG_PASSWORD and WX_PG_DB as for the tests).

#include "DemoDatabase.h"
#include "data/TDtmNmTivar.h"
#include "platform/data/Field.h"
#include "platform/runtime/Application.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include "ScratchDatabase.h"
#include "WindowLinks.h"
#include <QCoreApplication>
#include <QSqlDatabase>

#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kCompany = 12;
constexpr int kLines = 1000;

/// A database of its own with two chains of kLines lines, each line with an employee.
class BenchDatabase {
public:
    explicit BenchDatabase(bool postgres)
        : scratch_(postgres ? fixtures::ScratchDatabase::Engine::Postgres
                            : fixtures::ScratchDatabase::Engine::Sqlite) {
        QSqlDatabase db = scratch_.sql();
        demo::createSchema(db);
        demo::fillVolume(db, kCompany, 2, kLines, kLines);
        // Statistics, as a database in use has them; without them PostgreSQL plans the join blind.
        scratch_.exec(QStringLiteral("ANALYZE"));
    }
    const SessionValues& session() const { return scratch_.session(); }

private:
    fixtures::ScratchDatabase scratch_;
};

/// The module linked as the chain window links it, its master open on the two chains.
struct LinkedModule {
    explicit LinkedModule(const SessionValues& session) {
        links.open(session);
        links.link(module);
        platform::application().tag = kCompany;
        module.QryNmTivar->open();
        if (module.QryNmTivar->recordCount() != 2 || module.QryDetNmTivar->recordCount() != kLines)
            throw std::runtime_error("unexpected volume");
    }

    fixtures::WindowLinks links;
    TDtmNmTivar module;
};

// Reads the names of the first `shown` lines, as a grid showing them does.
void readNames(platform::DataSet& lines, const platform::Field* nombre, const platform::Field* apellido,
               int shown) {
    for (int row = 0; row < shown && row < lines.recordCount(); ++row) {
        benchmark::DoNotOptimize(lines.valueAt(row, nombre));
        benchmark::DoNotOptimize(lines.valueAt(row, apellido));
    }
}

void moveMaster(benchmark::State& state, const BenchDatabase* database) {
    LinkedModule linked(database->session());
    TDtmNmTivar& m = linked.module;
    const int shown = int(state.range(0));
    int target = 1;
    for (auto _ : state) {
        m.QryNmTivar->moveTo(target);
        readNames(*m.QryDetNmTivar, m.QryDetNmTivarDtfNomEmpl, m.QryDetNmTivarDtfApeEmpl, shown);
        target = 1 - target;
    }
    state.counters["lines"] = m.QryDetNmTivar->recordCount();
}

void joinedQuery(benchmark::State& state, const BenchDatabase* database) {
    LinkedModule linked(database->session());
    SClientDataSet joined(nullptr, QStringLiteral("joined"));
    joined.setProviderName(QStringLiteral("DtsPConsulta"));
    joined.setRemoteServer(&linked.links.connection);
    joined.setCommandText(QStringLiteral(
        "SELECT T.*, E.NOM_EMPL, E.APE_EMPL FROM NM_TIVAR T LEFT JOIN BI_EMPLE E ON E.COD_EMPR = T.COD_EMPR "
        "AND "
        "E.COD_EMPL = T.COD_EMPL WHERE T.COD_EMPR = :COD_EMPR AND T.COD_CADE = :COD_CADE AND T.COD_CONS > -1 "
        "ORDER BY T.COD_CONS"));
    TDtmNmTivar& m = linked.module;
    const int chains[] = {m.QryNmTivar->valueAt(0, m.QryNmTivarCOD_CADE).toInt(),
                          m.QryNmTivar->valueAt(1, m.QryNmTivarCOD_CADE).toInt()};
    int chain = 1;
    for (auto _ : state) {
        joined.close();
        platform::Params::setAsSmallInt(joined.params()[0], kCompany);
        platform::Params::setAsFloat(joined.params()[1], chains[chain]);
        joined.open();
        readNames(joined, joined.fieldByName(QStringLiteral("NOM_EMPL")),
                  joined.fieldByName(QStringLiteral("APE_EMPL")), kLines);
        chain = 1 - chain;
    }
    state.counters["lines"] = joined.recordCount();
}

void registerBackend(const char* name, const BenchDatabase* database) {
    const std::string prefix = std::string(name) + "/";
    // One line shown (the current), a screenful, every line.
    benchmark::RegisterBenchmark((prefix + "MoveMaster").c_str(), moveMaster, database)
        ->Arg(1)
        ->Arg(25)
        ->Arg(kLines)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "JoinedQuery").c_str(), joinedQuery, database)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const BenchDatabase sqlite(false);
    registerBackend("sqlite", &sqlite);
    std::unique_ptr<BenchDatabase> postgres;
    if (!qgetenv("WX_PG_PORT").isEmpty()) {
        postgres = std::make_unique<BenchDatabase>(true);
        registerBackend("postgres", postgres.get());
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
