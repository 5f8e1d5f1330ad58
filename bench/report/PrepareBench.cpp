// Preparation speed and peak memory over a template shaped like the chain report.
#include "Memory.h"
#include "platform/report/Report.h"
#include "platform/report/data/MemoryDataSource.h"

#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Builds an in-memory company, its chains and their detail lines, then times how long the report
// engine takes to prepare the whole document from them. The lines are tied to the chains by their
// code, so the template's detail follows the current chain. Data, template and event are set up
// once before the timed loop, and every iteration prepares the same report again. Page count, page
// rate and peak memory are published as counters after the loop.
struct ChainRows {
    report::MemoryDataSource company{QStringLiteral("Empresa"),
                                     {QStringLiteral("nom_empr"), QStringLiteral("nit_empr"),
                                      QStringLiteral("pai_empr"), QStringLiteral("bmp_repo")}};
    report::MemoryDataSource chains{
        QStringLiteral("NmTivar"),
        {QStringLiteral("COD_CADE"), QStringLiteral("DES_CADE"), QStringLiteral("dtfEjeCuta")}};
    report::MemoryDataSource lines{QStringLiteral("DetNmTivar"),
                                   {QStringLiteral("COD_CADE"), QStringLiteral("COD_CONS"),
                                    QStringLiteral("COD_EMPL"), QStringLiteral("DtfApeEmpl"),
                                    QStringLiteral("DtfNomEmpl"), QStringLiteral("NRO_CONT")}};

    ChainRows(int masters, int details) {
        // Values follow the order of the field names above. The last one, bmp_repo, is a null
        // QVariant, so the company has no picture.
        company.addRow({QStringLiteral("Compañía Demo"), QStringLiteral("900.123.456-7"), 6, QVariant()});
        chains.reserve(std::size_t(masters));
        // Widened before multiplying, so the product is computed in size_t and not in int.
        lines.reserve(std::size_t(masters) * std::size_t(details));
        for (int m = 1; m <= masters; ++m) {
            // Every fifth description wraps over two lines, as real chains sometimes do.
            const QString description =
                m % 5 ? QStringLiteral("Traslado %1 entre sedes").arg(m)
                      : QStringLiteral("Traslado de personal entre sedes por reorganización "
                                       "de áreas administrativas y operativas, número %1, "
                                       "con revisión de contratos vigentes")
                            .arg(m);
            chains.addRow({m, description, m % 2 ? QStringLiteral("SI") : QStringLiteral("NO")});
            // Line numbers restart at 1 in each chain, and so do the employee codes: with 10 lines
            // they run from 100001 to 100010 in every chain.
            for (int d = 1; d <= details; ++d)
                lines.addRow(
                    {m, d, 100000 + d, QStringLiteral("Pérez Gómez"), QStringLiteral("Ana María"), d});
        }
        // Both sides use COD_CADE, the first field of each source. The address of a sibling member
        // is passed, so this struct is built in place and not copied or moved.
        lines.setMaster(&chains, QStringLiteral("COD_CADE"), QStringLiteral("COD_CADE"));
    }
};

void BM_PrepareChainReport(benchmark::State& state) {
    const int masters = static_cast<int>(state.range(0));
    ChainRows rows(masters, 10);
    report::Report report;
    report.loadFromFile(QStringLiteral(":/bench/chain.xml"));
    report.setDataSource(&rows.company);
    report.setDataSource(&rows.chains);
    report.setDataSource(&rows.lines);
    // Answers the one variable that depends on the size of the run; other names keep the value
    // they came with.
    report.setVariableEvent([&](const QString& name, QVariant& value) {
        if (name == QLatin1String("NumeroRegistros"))
            value = masters;
    });
    // Read before the reset below, so it shows the peak reached while building the data and
    // loading the template.
    const long before = bench::peakRssKb();
    bench::resetPeakRss();
    std::size_t pages = 0;
    for (auto _ : state) {
        // Declared inside the loop, so each document is destroyed before the next is prepared and
        // its release is timed as well.
        report::PreparedReport prepared = report.prepare();
        pages = prepared.pages.size();
        benchmark::DoNotOptimize(&prepared);
    }
    state.counters["pages"] = double(pages);
    // A rate counter is divided by the elapsed time, so it needs the pages of all iterations: 200
    // pages over 15 iterations count as 3000.
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = double(bench::peakRssKb()) / 1024.0;
    state.counters["rss_before_MB"] = double(before) / 1024.0;
}

BENCHMARK(BM_PrepareChainReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
