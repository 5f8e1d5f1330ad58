// Preparing the chain report over the chain data sets, as the window runs it: the run copies the chains
// listed, reads the lines of all of them and their employees' names (two statements), and prepares the
// pages. Set against the same report over the same rows already held in memory, which is the engine's
// own cost. SQLite in a temporary folder.

#include "DemoDatabase.h"
#include "WindowLinks.h"
#include "data/TDtmNmTivar.h"
#include "platform/report/Report.h"
#include "platform/report/data/MemoryDataSource.h"
#include "platform/runtime/Application.h"
#include "report/ReportDataSet.h"
#include "report/TDtmReporte.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kCompany = 12;
constexpr int kLinesPerChain = 10;

/// A database file with `chains` chains of kLinesPerChain lines of company kCompany, and the report
/// module over the chain data module, linked to it as the window links them.
class Fixture {
public:
    explicit Fixture(int chains) {
        file_ = dir_.filePath(QStringLiteral("bench.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(file_);
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            demo::createSchema(db);
            demo::fillVolume(db, kCompany, chains, kLinesPerChain, 2000);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        links.open(SessionValues{QStringLiteral("sqlite"), file_, {}, {}, {}});
        links.link(data, reports);
        fixtures::WindowLinks::openChainList(data, kCompany);
        reports.IniciarReporte(reports.frxReport1, QStringLiteral("WNmTivar"), nullptr,
                               QStringLiteral("none"));
    }

    QTemporaryDir dir_;
    QString file_;
    fixtures::WindowLinks links;
    TDtmNmTivar data;
    TDtmReporte reports;
};

/// The rows of the fixture's data sets copied into memory sources of the same names.
struct MemoryCopy {
    explicit MemoryCopy(Fixture& f) {
        platform::DataSet& master = *f.data.QryNmTivar;
        platform::DataSet& detail = *f.data.QryDetNmTivar;
        const QStringList headerFields{"COD_EMPR", "COD_CADE", "DES_CADE", "dtfEjeCuta"};
        const QStringList lineFields{"COD_CADE", "COD_CONS",   "COD_EMPL",
                                     "NRO_CONT", "DtfApeEmpl", "DtfNomEmpl"};
        headers = std::make_unique<report::MemoryDataSource>(QStringLiteral("NmTivar"), headerFields);
        lines = std::make_unique<report::MemoryDataSource>(QStringLiteral("DetNmTivar"), lineFields);
        for (master.first(); !master.eof(); master.next()) {
            headers->addRow(rowOf(master, headerFields));
            for (detail.first(); !detail.eof(); detail.next())
                lines->addRow(rowOf(detail, lineFields));
        }
        lines->setMaster(headers.get(), QStringLiteral("COD_CADE"), QStringLiteral("COD_CADE"));
    }
    static QVariantList rowOf(platform::DataSet& set, const QStringList& fields) {
        QVariantList row;
        for (const QString& name : fields)
            row.append(set.fieldByName(name)->value());
        return row;
    }
    std::unique_ptr<report::MemoryDataSource> headers;
    std::unique_ptr<report::MemoryDataSource> lines;
};

void BM_ChainReportOverDataSets(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        f.reports.IniciarReporte(f.reports.frxReport1, QStringLiteral("WNmTivar"), nullptr,
                                 QStringLiteral("none"));
        benchmark::DoNotOptimize(f.reports.frxReport1->prepare().pages.size());
    }
    state.counters["chains"] = double(state.range(0));
    state.counters["pages"] = double(f.reports.frxReport1->prepare().pages.size());
}

void BM_ChainReportOverMemory(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    MemoryCopy copy(f);
    report::Report& r = *f.reports.frxReport1;
    r.setDataSource(copy.headers.get());
    r.setDataSource(copy.lines.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(r.prepare().pages.size());
    state.counters["chains"] = double(state.range(0));
    r.setDataSource(f.reports.FDBNmTivar);
    r.setDataSource(f.reports.FDBDetNmTivar);
}

BENCHMARK(BM_ChainReportOverDataSets)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainReportOverMemory)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
