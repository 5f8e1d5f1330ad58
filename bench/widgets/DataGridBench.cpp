// A data grid over 20,000 rows with a calculated column: painting a screenful, following a cursor
// move, and showing then dropping the row being inserted. Runs on the offscreen platform.

#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

#include "BenchMain.h"
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>
#include <memory>

using namespace platform;

namespace {

constexpr int kRows = 20000;

struct GridFixture {
    DataSet ds;
    Field* id = new Field(&ds, QStringLiteral("COD_CONS"), FieldType::Integer);
    Field* name = new Field(&ds, QStringLiteral("DES_CADE"), FieldType::String, 40);
    Field* upper = new Field(&ds, QStringLiteral("DtfMayus"), FieldType::String, 40, FieldKind::Calculated);
    DataSource source{nullptr, &ds};
    DBGrid grid;

    GridFixture() {
        ds.onCalcFields = [this](DataSet&) { upper->setAsString(name->asString().toUpper()); };
        ds.createDataSet();
        for (int i = 0; i < kRows; ++i) {
            ds.append();
            id->setAsInteger(i);
            name->setAsString(QStringLiteral("empleado %1").arg(i));
            ds.post();
        }
        ds.mergeChangeLog();
        ds.first();
        grid.resize(800, 600);
        grid.setDataSource(&source);
        grid.show();
    }
};

std::unique_ptr<GridFixture> theFixture; // freed before the application goes

GridFixture& fixture() {
    if (!theFixture) {
        theFixture = std::make_unique<GridFixture>();
        bench::onShutdown([] { theFixture.reset(); });
    }
    return *theFixture;
}

void BM_PaintScreenful(benchmark::State& state) {
    GridFixture& f = fixture();
    int row = 0;
    for (auto _ : state) {
        // A new place each time, so the calculated values are not yet cached for most rows.
        row = (row + 7919) % kRows;
        f.ds.moveTo(row);
        benchmark::DoNotOptimize(f.grid.viewport()->grab());
    }
}
BENCHMARK(BM_PaintScreenful)->Unit(benchmark::kMillisecond);

void BM_CursorMoveFollowedByTheGrid(benchmark::State& state) {
    GridFixture& f = fixture();
    int row = 0;
    for (auto _ : state) {
        row = (row + 104729) % kRows;
        f.ds.moveTo(row);
        benchmark::DoNotOptimize(f.grid.currentIndex().row());
    }
}
BENCHMARK(BM_CursorMoveFollowedByTheGrid)->Unit(benchmark::kMicrosecond);

void BM_InsertAndCancel(benchmark::State& state) {
    GridFixture& f = fixture();
    f.ds.moveTo(kRows / 2);
    for (auto _ : state) {
        f.ds.insert();
        f.ds.cancel();
    }
}
BENCHMARK(BM_InsertAndCancel)->Unit(benchmark::kMicrosecond);

} // namespace
