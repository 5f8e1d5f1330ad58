// Many PostgreSQL workstations saving new chains at once, each a process of its own (workstation_saves)
// logged in as a clerk with a connection of its own: on one company (every save waits for the company's
// numbering lock) against as many on companies of their own; over a 20 ms link (a relay per
// workstation holding each direction 10 ms) and on the loopback; and through PgBouncer in transaction
// pooling in front of a server with few connections. Every run checks that each chain a workstation
// was told saved is stored once, whole, under the number it was told (a refused press is pressed
// again, and counted; behind the pooler none may be refused); a run that fails the check fails the
// binary. Needs the cluster that WX_PG_PORT names; the pooled run
// is there only when WX_PG_POOLER_PORT names the pooler in front of it.

#include "BenchMain.h"
#include "ClerkLogins.h"
#include "DemoDatabase.h"
#include "ScratchDatabase.h"
#include "SiteSchema.h"
#include "TcpRelay.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Passed to each workstation process as an argument and compared again in checkStored, so both
// sides have to take it from here.
constexpr int kLinesPerChain = 3;
constexpr int kEmployeesPerCompany = 12;
constexpr int kMaxClerks = 16; // more workstations share them
constexpr int kRunBoundSeconds = 240;
constexpr std::chrono::milliseconds kOneWay{10};

// registerRuns fills this by position, as in {16, 10, true, true, false}, so two flags swapped
// here would change what the runs measure without a compile error.
struct Run {
    int workstations = 0;
    int chains = 0;         // each workstation's
    bool oneCompany = true; // else a company each
    bool slowLink = false;
    bool pooled = false;
};

/// A site database with the companies, their employees and the clerks of a run.
class Site {
public:
    // Fills the companies first and creates the clerks after them, because setClerk refuses a
    // company that has no row yet. Anything thrown here reaches runWorkstations, which fails the
    // benchmark.
    explicit Site(const Run& run)
        : scratch_(fixtures::ScratchDatabase::Engine::Postgres) {
        QSqlDatabase db = scratch_.sql();
        site::applySchema(db);
        const int companies = run.oneCompany ? 1 : run.workstations;
        for (int c = 1; c <= companies; ++c) {
            // One chain is stored beforehand for each company, described as "Cadena de volumen 1".
            // checkStored selects 'Cadena W%', so this one is not counted among the run's chains.
            demo::fillVolume(db, c, 1, 1, kEmployeesPerCompany);
            staff_.push_back(employees(c));
        }
        const int clerks = std::min(run.workstations, kMaxClerks);
        for (int k = 0; k < clerks; ++k) {
            SessionValues clerk = scratch_.session();
            // Roles belong to the whole server and not to one database, so the name takes a piece
            // of the scratch alias. One letter, two digits and at most five characters keep it
            // within the 8 that setClerk accepts.
            clerk.user = QStringLiteral("w%1%2").arg(k, 2, 10, QLatin1Char('0')).arg(clerk.alias.mid(4, 5));
            clerk.password = QStringLiteral("bench-only-%1-%2").arg(k).arg(clerk.alias);
            // Only the clerk's copy of the session is pointed at the pooler; the connection behind
            // sql() keeps the server it had.
            if (run.pooled)
                clerk.server = clerk.server.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') +
                               qEnvironmentVariable("WX_PG_POOLER_PORT");
            // Has to agree with clerk(), which wraps workstations round the same way. With 20
            // separate companies and 16 clerks, clerk 0 gets companies 1 and 17, which are those
            // of workstations 0 and 16.
            QList<int> theirs;
            for (int c = 1; c <= companies; ++c)
                if (run.oneCompany || (c - 1) % clerks == k)
                    theirs << c;
            site::setClerk(db, {clerk.user, theirs, false, clerk.password});
            clerks_.push_back(clerk);
        }
        // Tables just filled have no planner statistics until they are analyzed, and autovacuum
        // could otherwise do that in the middle of a measured run.
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    }

    QSqlDatabase sql() const { return scratch_.sql(); }
    const SessionValues& clerk(int workstation) const {
        return clerks_[size_t(workstation) % clerks_.size()];
    }
    /// "EMPLOYEE:CONTRACT" of the company's active contracts.
    const QStringList& staff(int company) const { return staff_[size_t(company - 1)]; }

private:
    QStringList employees(int company) const {
        QSqlQuery q(scratch_.sql());
        q.exec(
            QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = %1 AND IND_ACTI = 'A' "
                           "ORDER BY COD_EMPL")
                .arg(company));
        QStringList found;
        while (q.next())
            found << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        // Without staff the workstation would be started with no employee to put in a chain, so
        // the run stops here.
        if (found.isEmpty())
            throw std::runtime_error("no active contracts in company " + std::to_string(company));
        return found;
    }

    // Declared first so that it is built before, and destroyed after, the lists that are read from
    // it.
    fixtures::ScratchDatabase scratch_;
    std::vector<QStringList> staff_;
    std::vector<SessionValues> clerks_;
};

/// What the workstations said, put together.
struct Outcome {
    std::vector<double> saveMs;
    qint64 roundTrips = 0;
    int refused = 0; // presses refused (the clerk pressed again)
    qint64 firstStart = std::numeric_limits<qint64>::max();
    qint64 lastEnd = 0;
    QStringList faults; // refusals, errors, workstations that did not finish
    // description -> (company, number told)
    QHash<QString, std::pair<int, int>> told;
};

// Parses one workstation's output by its first word: SAVED carries the number, a description of
// two words, the milliseconds and the round trips; DONE carries the start and end times. Lines
// with another first word, READY among them, are passed over. One Outcome gathers the results of
// successive calls.
void hear(const QString& tag, int company, const QStringList& output, int exitCode, bool refusalIsFault,
          Outcome& out) {
    bool done = false;
    for (const QString& line : output) {
        const QStringList w = line.split(QLatin1Char(' '));
        if (w[0] == QLatin1String("SAVED") && w.size() == 6) {
            const QString description = w[2] + QLatin1Char(' ') + w[3];
            // Descriptions are the key that checkStored matches on, so each must be unique over
            // the whole run, not just within one workstation.
            if (out.told.contains(description))
                out.faults << QStringLiteral("%1 told twice").arg(description);
            out.told.insert(description, {company, w[1].toInt()});
            out.saveMs.push_back(w[4].toDouble());
            out.roundTrips += w[5].toLongLong();
        } else if (w[0] == QLatin1String("DONE") && w.size() == 3) {
            done = true;
            // The run lasts from the earliest start to the latest end of all workstations, so the
            // two are kept as a minimum and a maximum across calls.
            out.firstStart = std::min(out.firstStart, w[1].toLongLong());
            out.lastEnd = std::max(out.lastEnd, w[2].toLongLong());
        } else if (w[0] == QLatin1String("REFUSED")) {
            ++out.refused;
            if (refusalIsFault)
                out.faults << tag + QLatin1String(": ") + line;
        } else if (w[0] == QLatin1String("ERROR")) {
            out.faults << tag + QLatin1String(": ") + line;
        }
    }
    // Catches a workstation that crashed, was killed at the time bound or stopped early, even if
    // everything it did report was in order.
    if (!done || exitCode != 0)
        out.faults << QStringLiteral("%1 ended with %2 before it was done").arg(tag).arg(exitCode);
}

/// Every chain told saved is stored once, whole, under the number told, and nothing else was stored.
void checkStored(const Site& site, const Run& run, Outcome& out) {
    // A chain is one header row with COD_CONS -1 plus its lines numbered from 0, so the subquery
    // counts the lines alone. If the query itself fails, that is recorded as a fault and the
    // comparison is left out.
    QSqlQuery q(site.sql());
    if (!q.exec(QStringLiteral(
            "SELECT H.COD_EMPR, H.COD_CADE, H.DES_CADE, (SELECT COUNT(*) FROM NM_TIVAR L WHERE L.COD_EMPR = "
            "H.COD_EMPR AND L.COD_CADE = H.COD_CADE AND L.COD_CONS > -1) FROM NM_TIVAR H WHERE H.COD_CONS = "
            "-1 "
            "AND H.DES_CADE LIKE 'Cadena W%'"))) {
        out.faults << q.lastError().text();
        return;
    }
    QHash<QString, int> seen;
    while (q.next()) {
        const QString description = q.value(2).toString();
        const auto told = out.told.find(description);
        // The tests run from the gravest down and each row reports one fault at most. The end
        // iterator is ruled out before told is dereferenced in the later branches.
        if (++seen[description] > 1)
            out.faults << description + QLatin1String(" stored twice");
        else if (told == out.told.end())
            out.faults << description + QLatin1String(" stored but not told saved");
        else if (told->first != q.value(0).toInt() || told->second != q.value(1).toInt())
            out.faults << QStringLiteral("%1 stored as %2/%3, told %4/%5")
                              .arg(description)
                              .arg(q.value(0).toInt())
                              .arg(q.value(1).toInt())
                              .arg(told->first)
                              .arg(told->second);
        else if (q.value(3).toInt() != kLinesPerChain)
            out.faults << QStringLiteral("%1 stored with %2 lines").arg(description).arg(q.value(3).toInt());
    }
    // The loop above sees only rows that exist; this one goes the other way and finds chains that
    // were confirmed to a workstation but are not in the table.
    for (auto it = out.told.begin(); it != out.told.end(); ++it)
        if (!seen.contains(it.key()))
            out.faults << it.key() + QLatin1String(" told saved, not stored");
    // Counts distinct descriptions against the work ordered, for example 16 workstations with 10
    // chains each make 160. It catches chains that were neither stored nor told.
    if (int(seen.size()) != run.workstations * run.chains)
        out.faults
            << QStringLiteral("%1 chains stored of %2").arg(seen.size()).arg(run.workstations * run.chains);
}

/// The database's sessions waiting for a lock, and those inside a transaction waiting for their client.
struct Waits {
    double lockWaiting = 0;
    double idleInTransaction = 0;
    int samples = 0;

    // Adds one reading of pg_stat_activity, leaving out the session that asks. A failed query adds
    // nothing and is not counted in samples, so the averages in runOnce cover the readings that
    // succeeded.
    void sample(const QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(
                QStringLiteral("SELECT COUNT(*) FILTER (WHERE wait_event_type = 'Lock'), COUNT(*) FILTER "
                               "(WHERE state = 'idle in transaction') FROM pg_stat_activity WHERE datname = "
                               "current_database() AND pid <> pg_backend_pid()")) ||
            !q.next())
            return;
        lockWaiting += q.value(0).toDouble();
        idleInTransaction += q.value(1).toDouble();
        ++samples;
    }
};

// Takes its own copy to sort. The index is p times the size, cut off and held to the last element:
// of 4 values, 0.5 gives the third, and 1.0 would give index 4 and is held at 3, the largest.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The first field of /proc/loadavg is the one-minute average; where the file cannot be opened the
// result is 0.
double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : 0.0;
}

void runOnce(benchmark::State& state, const Run& run) {
    for (auto _ : state) {
        // Declared before the relays and the processes, so leaving the scope ends the processes
        // first, then the relays, and drops the database last.
        Site site(run);
        std::vector<std::unique_ptr<fixtures::TcpRelay>> relays;
        std::vector<std::unique_ptr<QProcess>> stations;
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/workstation_saves");
        for (int w = 0; w < run.workstations; ++w) {
            const int company = run.oneCompany ? 1 : w + 1;
            SessionValues login = site.clerk(w);
            // Each workstation gets a relay of its own and is told the relay's port in place of
            // the server's. Ten milliseconds in each direction add 20 ms to every round trip.
            if (run.slowLink) {
                const QString host = login.server.section(QLatin1Char(':'), 0, 0);
                relays.push_back(std::make_unique<fixtures::TcpRelay>(
                    host.toStdString(), std::uint16_t(login.server.section(QLatin1Char(':'), 1).toUInt()),
                    fixtures::TcpRelay::Options{kOneWay, kOneWay}));
                login.server = host + QLatin1Char(':') + QString::number(relays.back()->port());
            }
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("WX_WS_SERVER"), login.server);
            env.insert(QStringLiteral("WX_WS_ALIAS"), login.alias);
            env.insert(QStringLiteral("WX_WS_USER"), login.user);
            env.insert(QStringLiteral("WX_PASSWORD"), login.password);
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            // Standard error goes straight to the console, which leaves standard output holding
            // nothing but the lines that hear() parses.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(program, QStringList{QStringLiteral("W%1").arg(w), QString::number(company),
                                          QString::number(run.chains), QString::number(kLinesPerChain)} +
                                  site.staff(company));
            stations.push_back(std::move(p));
        }
        std::vector<QStringList> said(stations.size());
        const auto read = [&](size_t i) {
            said[i] +=
                QString::fromUtf8(stations[i]->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        };
        // Holds every workstation at READY so that starting the processes stays outside the
        // contest. A process that has exited ends its wait too; hear() reports it later for
        // lacking DONE.
        for (size_t i = 0; i < stations.size(); ++i) {
            while (!said[i].contains(QStringLiteral("READY")) &&
                   stations[i]->state() != QProcess::NotRunning) {
                stations[i]->waitForReadyRead(1000);
                read(i);
            }
        }
        // Read before GO, so it tells how busy the machine already was and not the load that the
        // saves produce.
        const double load = loadAverage();
        for (auto& p : stations) {
            p->write("GO\n");
            p->waitForBytesWritten(1000);
        }
        Waits waits;
        const Clock::time_point bound = Clock::now() + std::chrono::seconds(kRunBoundSeconds);
        QSqlDatabase db = site.sql();
        for (;;) {
            QThread::msleep(100);
            // QProcess learns of output and of a child's end through the event loop. Without this
            // call state() would stay at Running and the loop would go on until the time bound.
            QCoreApplication::processEvents();
            const bool running = std::any_of(stations.begin(), stations.end(), [](const auto& p) {
                return p->state() != QProcess::NotRunning;
            });
            if (!running)
                break;
            waits.sample(db);
            // Killing is enough here: the loop below still collects what each workstation had
            // said, and hear() turns the missing DONE into a fault.
            if (Clock::now() > bound) {
                for (auto& p : stations)
                    p->kill();
                break;
            }
        }
        Outcome out;
        for (size_t i = 0; i < stations.size(); ++i) {
            stations[i]->waitForFinished(5000);
            read(i);
            // A process that crashed or was killed has no meaningful exit code, so -1 stands in
            // and cannot pass for a normal 0. Refusals count as faults only in the pooled run.
            hear(QStringLiteral("W%1").arg(i), run.oneCompany ? 1 : int(i) + 1, said[i],
                 stations[i]->exitStatus() == QProcess::NormalExit ? stations[i]->exitCode() : -1, run.pooled,
                 out);
        }
        checkStored(site, run, out);
        // With WX_WS_TRACE set the workstations say what their first save sent: the first one's, shown.
        if (qEnvironmentVariableIsSet("WX_WS_TRACE") && !said.empty())
            std::fprintf(stderr, "%s\n", said[0].join(u'\n').toUtf8().constData());

        // The times are in nanoseconds. If no workstation reached DONE, lastEnd is still 0 and the
        // wall time becomes 0, which the rates below check before dividing.
        const double wall = out.lastEnd > out.firstStart ? double(out.lastEnd - out.firstStart) / 1e9 : 0.0;
        state.SetIterationTime(wall);
        const double saves = double(out.saveMs.size());
        state.counters["workstations"] = run.workstations;
        state.counters["saves"] = saves;
        state.counters["saves_per_s"] = wall > 0 ? saves / wall : 0.0;
        state.counters["median_save_ms"] = percentile(out.saveMs, 0.5);
        state.counters["p90_save_ms"] = percentile(out.saveMs, 0.9);
        state.counters["worst_save_ms"] = percentile(out.saveMs, 1.0);
        state.counters["round_trips_per_save"] = saves > 0 ? double(out.roundTrips) / saves : 0.0;
        state.counters["lock_waiting_avg"] = waits.samples ? waits.lockWaiting / waits.samples : 0.0;
        state.counters["idle_in_transaction_avg"] =
            waits.samples ? waits.idleInTransaction / waits.samples : 0.0;
        state.counters["refused"] = out.refused;
        state.counters["faults"] = double(out.faults.size());
        state.counters["load_1min"] = load;
        if (run.pooled) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SHOW max_connections")) && q.next())
                state.counters["server_max_connections"] = q.value(0).toDouble();
        }
        // Fails the binary as well as marking this benchmark, since SkipWithError alone only shows
        // in the report. The message quotes the first five faults and gives the full count.
        if (!out.faults.isEmpty()) {
            const std::string first = out.faults.mid(0, 5).join(QStringLiteral("; ")).toStdString();
            bench::fail("workstations: " + std::to_string(out.faults.size()) + " faults: " + first);
            state.SkipWithError(first.c_str());
        }
    }
}

// A missing cluster skips the benchmark without failing the binary, whereas an exception during
// set-up or the run fails it.
void runWorkstations(benchmark::State& state, const Run& run) {
    if (qEnvironmentVariableIsEmpty("WX_PG_PORT")) {
        state.SkipWithError("WX_PG_PORT names no PostgreSQL cluster");
        return;
    }
    try {
        runOnce(state, run);
    } catch (const std::exception& e) {
        bench::fail(std::string("workstations: ") + e.what());
        state.SkipWithError(e.what());
    }
}

// An unset or unreadable variable counts as 0 and falls through to the core count.
// hardware_concurrency may return 0 when it cannot tell, and the lower bound then gives 25.
int pooledWorkstations() {
    if (qEnvironmentVariableIntValue("WX_BENCH_POOLED_WORKSTATIONS") > 0)
        return qEnvironmentVariableIntValue("WX_BENCH_POOLED_WORKSTATIONS");
    // 200 on a machine of 8 cores or more; a 2-core machine runs 50.
    return std::clamp(25 * int(std::thread::hardware_concurrency()), 25, 200);
}

void registerRuns() {
    // The run is captured by value because the benchmark is called long after registerRuns has
    // returned. One iteration is fixed, as each builds a whole database, and the time reported is
    // the one set by SetIterationTime.
    const auto add = [](const std::string& name, Run run) {
        benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& s) { runWorkstations(s, run); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    // Naming a pooler replaces the direct runs instead of adding to them.
    if (!qEnvironmentVariableIsEmpty("WX_PG_POOLER_PORT")) {
        const int n = pooledWorkstations();
        add("workstations/pgbouncer/one_company", {n, 20, true, false, true});
        return;
    }
    add("workstations/20ms_link/one_company", {16, 10, true, true, false});
    add("workstations/20ms_link/separate_companies", {16, 10, false, true, false});
    add("workstations/loopback/one_company", {32, 30, true, false, false});
}

// Initialising this constant registers the benchmarks before main starts; the comma turns the void
// call into a value.
const bool registered = (registerRuns(), true);

} // namespace
