// Opening 100,000 NM_TIVAR rows through the remote data set, against a plain forward-only query
// reading the same rows into a vector, in the same run: time and memory held.

#include "DemoDatabase.h"
#include "Memory.h"
#include "PlainRead.h"
#include "host/ModuleServer.h"
#include "platform/runtime/Application.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Shared by the three benchmarks, so that their times and counters are about the same rows.
const QString kQuery = QStringLiteral("SELECT * FROM NM_TIVAR");

// The database file all the benchmarks read, in a folder deleted with the fixture. `dir` must stay
// declared before `file`, whose initializer uses it.
struct Fixture {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("bench.db"));
    Fixture() {
        {
            // The inner block ends the handle's life before removeDatabase(), which needs the
            // connection to be unused.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(file);
            db.open();
            demo::createSchema(db);
            demo::fillVolume(db, 1, 10000, 9, 2000); // 10,000 headers and 90,000 lines
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }
};

// Filled at the first call and then shared. The benchmarks call it before their timed loops, so
// the filling is not in their times.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Each iteration builds, opens and destroys a data set of its own, so no rows are left over from
// the one before; the connection is opened once, outside the time.
void BM_OpenRemoteDataSet(benchmark::State& state) {
    SDCOMConnection connection;
    useModuleServer(connection);
    connection.open(SessionValues{QStringLiteral("sqlite"), fixture().file, {}, QStringLiteral("bench"), {}});
    std::size_t held = 0;
    int rows = 0;
    for (auto _ : state) {
        SClientDataSet ds(nullptr, QStringLiteral("QryNmTivar"));
        ds.setRemoteServer(&connection);
        ds.setProviderName(QStringLiteral("DtsPNmTivar"));
        ds.setCommandText(kQuery);
        // Read after the data set is configured, so the difference counts only what open() leaves
        // on the heap. The counter reports the last iteration.
        const std::size_t before = bench::heapInUse();
        ds.open();
        held = bench::heapInUse() - before;
        rows = ds.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    state.counters["bytes_held"] = double(held);
}

// Opens the same query at the provider with no client data set; set against BM_OpenRemoteDataSet,
// it shows how much of the time the data set adds.
void BM_ProviderOpenOnly(benchmark::State& state) {
    SDCOMConnection connection;
    useModuleServer(connection);
    connection.open(SessionValues{QStringLiteral("sqlite"), fixture().file, {}, QStringLiteral("bench"), {}});
    for (auto _ : state) {
        platform::DataPacket p = connection.provider(QStringLiteral("DtsPNmTivar")).open(kQuery);
        benchmark::DoNotOptimize(p.rows.data());
    }
}

// The baseline: the connection is opened before the loop, and `values` is still alive when the
// heap is read again, so `held` includes the rows.
void BM_PlainForwardOnlyQuery(benchmark::State& state) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
    db.setDatabaseName(fixture().file);
    db.open();
    std::size_t held = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<QVector<QVariant>> values;
        const std::size_t before = bench::heapInUse();
        values = bench::readPlainly(db, kQuery);
        held = bench::heapInUse() - before;
        rows = values.size();
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["rows"] = double(rows);
    state.counters["bytes_held"] = double(held);
}

// Five iterations are fixed for each benchmark, in place of a number the library would choose from
// the elapsed time.
BENCHMARK(BM_OpenRemoteDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProviderOpenOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainForwardOnlyQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
