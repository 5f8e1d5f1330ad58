// Placing a saved row at its place in the list's order, in a list of `range` rows: the row moves from
// the top to the bottom and back, once each per iteration (two placements).

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PlaceInOrder(benchmark::State& state) {
    platform::DataSet list;
    auto* key = new platform::Field(&list, QStringLiteral("COD_CADE"), platform::FieldType::Integer);
    new platform::Field(&list, QStringLiteral("DES_CADE"), platform::FieldType::String, 100);
    list.createDataSet();
    const int rows = int(state.range(0));
    for (int i = 1; i <= rows; ++i) {
        list.append();
        key->setAsInteger(i);
        list.post();
    }
    list.mergeChangeLog();
    list.first();
    const auto write = [&](int row, int value) {
        list.moveTo(row);
        list.edit();
        key->setAsInteger(value);
        list.post();
    };
    for (auto _ : state) {
        state.PauseTiming();
        write(0, rows + 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.placeInOrder(0, {QStringLiteral("COD_CADE")}));
        state.PauseTiming();
        write(rows - 1, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.placeInOrder(rows - 1, {QStringLiteral("COD_CADE")}));
    }
}

} // namespace

BENCHMARK(BM_PlaceInOrder)->Arg(2506)->Arg(100000)->Unit(benchmark::kMicrosecond);
