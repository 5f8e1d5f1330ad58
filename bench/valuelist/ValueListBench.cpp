// The value list over 200,000 active contracts on SQLite: opening it (both queries, the field combo and
// its search index, the first showing) against the plain read of the same query, and a three-letter
// incremental search on the surname column, one that finds its row early and one that finds nothing.
#include "DemoDatabase.h"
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
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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
void BM_PlainRead(benchmark::State& state) {
    Fixture& f = fixture();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
    db.setDatabaseName(f.file());
    db.open();
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<QVector<QVariant>> values;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(kListQuery);
        const int columns = q.record().count();
        while (q.next()) {
            QVector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = q.value(c);
            values.push_back(std::move(row));
        }
        rows = values.size();
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["rows"] = double(rows);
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
BENCHMARK(BM_SearchFoundEarly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNothingFound)->Unit(benchmark::kMillisecond);
