// The value list over 200,000 active contracts on SQLite: opening it (both queries, the field combo, the
// reading of its search index, whose sorting goes to a worker thread, the first showing) against the
// plain read of the same query, and a three-letter incremental search on the surname column, one that
// finds its row early and one that finds nothing.
#include "DemoDatabase.h"
#include "PlainRead.h"
#include "host/ModuleObjects.h"
#include "host/ModuleServer.h"
#include "platform/runtime/Application.h"
#include "suite/controls/TWPField.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "valuelist/DllUForm.h"
#include "valuelist/TCaptura.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

constexpr int kRows = 200000;

const QString kListQuery =
    QStringLiteral(" SELECT A.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, A.NRO_CONT  FROM NM_CONTR A, BI_EMPLE B  "
                   "WHERE B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL    AND A.IND_ACTI = 'A'    "
                   "AND A.COD_EMPR = 1");

/// A SQLite file with the volume data, a connection of the module's server and the dialog.
class Fixture {
public:
    Fixture() {
        const QString file = dir_.filePath(QStringLiteral("bench.sqlite"));
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
            db.setDatabaseName(file);
            db.open();
            demo::createSchema(db);
            demo::fillVolume(db, 1, 0, 0, kRows);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
        file_ = file;
        useModuleServer(connection_);
        connection_.open({QStringLiteral("sqlite"), file, {}, {}, {}});
        platform::application().createForm<TCaptura>(Captura, [](TCaptura& d) { serveValueLists(d); });
        picker_.setObjectName(QStringLiteral("WPField1"));
        picker_.SQL = {kListQuery};
        picker_.Titulos = {QStringLiteral("Identificación"), QStringLiteral("Apellido"),
                           QStringLiteral("Nombre"), QStringLiteral("Contrato")};
        picker_.Variables = {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};
        picker_.RemoteServer = &connection_;
    }
    ~Fixture() { delete Captura.data(); }

    /// Opens the list and runs `whileOpen` once it is up; the dialog is cancelled afterwards.
    void open(const std::function<void(TCaptura&)>& whileOpen) {
        QTimer::singleShot(0, [&] {
            if (whileOpen)
                whileOpen(*Captura);
            Captura->reject();
        });
        AbrirListaValores(&picker_);
    }

    const QString& file() const { return file_; }

private:
    QTemporaryDir dir_;
    QString file_;
    SDCOMConnection connection_;
    TWPField picker_;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenList(benchmark::State& state) {
    Fixture& f = fixture();
    int rows = 0;
    for (auto _ : state)
        f.open([&](TCaptura& d) { rows = d.CdsTmp->recordCount(); });
    state.counters["rows"] = rows;
}

// The same query read plainly, every value copied out: what opening the list cannot be faster than.
std::size_t plainRead(QSqlDatabase& db) {
    const std::vector<QVector<QVariant>> values = bench::readPlainly(db, kListQuery);
    benchmark::DoNotOptimize(values.data());
    return values.size();
}

QSqlDatabase plainConnection(const Fixture& f) {
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("plain"), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(f.file());
    }
    db.open();
    return db;
}

void BM_PlainRead(benchmark::State& state) {
    QSqlDatabase db = plainConnection(fixture());
    std::size_t rows = 0;
    for (auto _ : state)
        rows = plainRead(db);
    state.counters["rows"] = double(rows);
}

double millisecondsOf(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The opening and the plain read taken in turns, so that both meet the same load of a shared machine:
// the ratio of their medians.
void BM_OpenAgainstPlainRead(benchmark::State& state) {
    Fixture& f = fixture();
    QSqlDatabase db = plainConnection(f);
    std::vector<double> opens, reads;
    for (auto _ : state) {
        const bool openFirst = opens.size() % 2 == 0;
        if (openFirst)
            opens.push_back(millisecondsOf([&] { f.open({}); }));
        reads.push_back(millisecondsOf([&] { plainRead(db); }));
        if (!openFirst)
            opens.push_back(millisecondsOf([&] { f.open({}); }));
    }
    state.counters["open_ms"] = median(opens);
    state.counters["plain_read_ms"] = median(reads);
    state.counters["ratio"] = median(opens) / median(reads);
}

void searchBench(benchmark::State& state, const QString& typed) {
    Fixture& f = fixture();
    f.open([&](TCaptura& d) {
        d.CmbCampos->setCurrentIndex(1);
        for (auto _ : state) {
            state.PauseTiming();
            d.edtBusqueda->clear();
            d.CdsTmp->first();
            state.ResumeTiming();
            QTest::keyClicks(d.edtBusqueda, typed);
        }
        state.counters["row"] = d.CdsTmp->recNo();
        state.counters["keys"] = double(typed.size());
    });
}

void BM_SearchFoundEarly(benchmark::State& state) {
    searchBench(state, QStringLiteral("Ech"));
}

void BM_SearchNothingFound(benchmark::State& state) {
    searchBench(state, QStringLiteral("Xyz"));
}

} // namespace

BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAgainstPlainRead)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_SearchFoundEarly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNothingFound)->Unit(benchmark::kMillisecond);
