// The chain window's actions on PostgreSQL over a slow link: through a TCP relay that holds each
// direction 10 ms (20 ms a round trip, a branch office's link), and straight on the loopback, in the
// same run and on the same database. What costs round trips shows here many times over; the counters
// give the round trips of one action. Needs the cluster that WX_PG_PORT names (as for the tests).

#include "BenchMain.h"
#include "DemoDatabase.h"
#include "ScratchDatabase.h"
#include "TcpRelay.h"
#include "WindowLinks.h"
#include "data/TDtmNmTivar.h"
#include "platform/report/Report.h"
#include "platform/runtime/Application.h"
#include "report/ReportDataSet.h"
#include "report/TDtmReporte.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kReportCompany = 12; // 1,000 chains of 10 lines
constexpr int kReportChains = 1000;
constexpr int kMoveCompany = 13; // two chains of 1,000 lines
constexpr int kLongLines = 1000;
constexpr int kSaveCompany = 14; // where new chains of 50 lines are saved
constexpr int kSavedLines = 50;
constexpr std::chrono::milliseconds kOneWay{10};

/// The database, made once, and the relay in front of it.
struct SlowLink {
    SlowLink()
        : database(fixtures::ScratchDatabase::Engine::Postgres) {
        QSqlDatabase db = database.sql();
        demo::createSchema(db);
        demo::fillVolume(db, kReportCompany, kReportChains, 10, 300);
        demo::fillVolume(db, kMoveCompany, 2, kLongLines, kLongLines);
        demo::fillVolume(db, kSaveCompany, 1, 1, 1);
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
        const SessionValues& direct = database.session();
        const QString host = direct.server.section(QLatin1Char(':'), 0, 0);
        const auto port = std::uint16_t(direct.server.section(QLatin1Char(':'), 1).toUInt());
        relay = std::make_unique<fixtures::TcpRelay>(host.toStdString(), port,
                                                     fixtures::TcpRelay::Options{kOneWay, kOneWay});
        slow = direct;
        slow.server = host + QLatin1Char(':') + QString::number(relay->port());
    }

    const SessionValues& session(bool throughRelay) const { return throughRelay ? slow : database.session(); }

    fixtures::ScratchDatabase database;
    std::unique_ptr<fixtures::TcpRelay> relay;
    SessionValues slow;
};

std::unique_ptr<SlowLink> gLink;

// The database on first use, or null (and the benchmark skipped) without a cluster.
const SlowLink* slowLink(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("WX_PG_PORT")) {
        state.SkipWithError("WX_PG_PORT names no PostgreSQL cluster");
        return nullptr;
    }
    if (!gLink) {
        gLink = std::make_unique<SlowLink>();
        bench::onShutdown([] { gLink.reset(); });
    }
    return gLink.get();
}

/// The chain data module and the report module linked as the window links them, the chain list of
/// `company` open.
struct Module {
    Module(const SessionValues& session, int company) {
        links.open(session);
        links.link(data, reports);
        fixtures::WindowLinks::openChainList(data, company);
    }
    qint64 roundTrips() const { return links.connection.traffic().roundTrips; }

    fixtures::WindowLinks links;
    TDtmNmTivar data;
    TDtmReporte reports;
};

// The round trips of one iteration, and which link the figures are for.
void countRoundTrips(benchmark::State& state, const Module& m, qint64 before) {
    state.counters["round_trips"] = double(m.roundTrips() - before) / double(state.iterations());
    state.SetLabel(state.range(0) != 0 ? "20 ms link" : "loopback");
}

// A move of the list to a chain of 1,000 lines, with a screenful of their names read as the grid shows
// them.
void BM_MoveToChainOf1000Lines(benchmark::State& state) {
    const SlowLink* link = slowLink(state);
    if (link == nullptr)
        return;
    Module m(link->session(state.range(0) != 0), kMoveCompany);
    int target = 1;
    const qint64 before = m.roundTrips();
    for (auto _ : state) {
        m.data.QryNmTivar->moveTo(target);
        for (int row = 0; row < 25; ++row)
            benchmark::DoNotOptimize(m.data.QryDetNmTivar->valueAt(row, m.data.QryDetNmTivarDtfApeEmpl));
        target = 1 - target;
    }
    state.counters["lines"] = m.data.QryDetNmTivar->recordCount();
    countRoundTrips(state, m, before);
}

// A new line started (its number asked of the server) and dropped.
void BM_InsertLine(benchmark::State& state) {
    const SlowLink* link = slowLink(state);
    if (link == nullptr)
        return;
    Module m(link->session(state.range(0) != 0), kMoveCompany);
    const qint64 before = m.roundTrips();
    for (auto _ : state) {
        m.data.QryDetNmTivar->append();
        m.data.QryDetNmTivar->cancel();
    }
    countRoundTrips(state, m, before);
}

// The report of 1,000 chains of 10 lines prepared as the preview prepares it: the run's values, the copy
// of the chains with their lines and names, and the pages.
void BM_ReportOf1000Chains(benchmark::State& state) {
    const SlowLink* link = slowLink(state);
    if (link == nullptr)
        return;
    Module m(link->session(state.range(0) != 0), kReportCompany);
    const qint64 before = m.roundTrips();
    std::size_t pages = 0;
    for (auto _ : state) {
        m.reports.IniciarReporte(m.reports.frxReport1, QStringLiteral("WNmTivar"), nullptr,
                                 QStringLiteral("-"));
        pages = m.reports.frxReport1->prepare().pages.size();
    }
    state.counters["chains"] = double(m.reports.FDBNmTivar->rowCount());
    state.counters["pages"] = double(pages);
    countRoundTrips(state, m, before);
}

// A new chain of 50 lines saved with one press (the typing is not timed): one transaction, its rows
// pipelined.
void BM_SaveChainOf50Lines(benchmark::State& state) {
    const SlowLink* link = slowLink(state);
    if (link == nullptr)
        return;
    Module m(link->session(state.range(0) != 0), kSaveCompany);
    MasterDetailSaver saver;
    saver.setMaster(m.data.QryNmTivar);
    saver.setScope(QStringLiteral("COD_EMPR"), kSaveCompany);
    saver.setNumberedColumn(QStringLiteral("COD_CADE"));
    saver.addDetail({m.data.QryDetNmTivar, QStringLiteral("COD_CONS"), {}});
    const QVariant employee = m.data.QryDetNmTivar->fieldByName(QStringLiteral("COD_EMPL"))->value();
    const QVariant contract = m.data.QryDetNmTivar->fieldByName(QStringLiteral("NRO_CONT"))->value();
    qint64 roundTrips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.data.QryNmTivar->append();
        m.data.QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(QStringLiteral("Cincuenta"));
        m.data.QryNmTivar->post();
        for (int i = 0; i < kSavedLines; ++i) {
            m.data.QryDetNmTivar->append();
            m.data.QryDetNmTivar->fieldByName(QStringLiteral("COD_EMPL"))->setValue(employee);
            m.data.QryDetNmTivar->fieldByName(QStringLiteral("NRO_CONT"))->setValue(contract);
            m.data.QryDetNmTivar->post();
        }
        const qint64 before = m.roundTrips();
        state.ResumeTiming();
        saver.save();
        roundTrips += m.roundTrips() - before;
    }
    state.counters["round_trips"] = double(roundTrips) / double(state.iterations());
    state.SetLabel(state.range(0) != 0 ? "20 ms link" : "loopback");
}

BENCHMARK(BM_MoveToChainOf1000Lines)->ArgName("slow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertLine)->ArgName("slow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportOf1000Chains)->ArgName("slow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Few iterations: typing the chain (not timed) over the slow link takes seconds.
BENCHMARK(BM_SaveChainOf50Lines)
    ->ArgName("slow")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace
