/*
 * Fills a scratch database, loads the module on it and ties its lifetime to the benchmark main's
 * hooks. forEachEngine only queues work; the callbacks run from the start hook, once the
 * application object exists, and the shutdown hook unloads the module before dropping the kept
 * objects.
 */
#include "ModuleBench.h"

#include "BenchMain.h"
#include "DemoDatabase.h"
#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/runtime/Application.h"
#include "window/TFrmNmTivar.h"

#include <QApplication>
#include <stdexcept>

namespace bench {

ModuleDatabase::ModuleDatabase(Engine engine, const std::function<void(QSqlDatabase&)>& fill,
                               std::initializer_list<int> companies)
    : scratch_(engine) {
    QSqlDatabase db = scratch_.sql();
    demo::createSchema(db);
    demo::fillDemo(db);
    fill(db);
    for (int company : companies)
        scratch_.exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', %2)")
                          .arg(user())
                          .arg(company));
    // Last, so the planner's statistics count the rows added above.
    scratch_.exec(QStringLiteral("ANALYZE"));
}

// The GN_UEMPR rows and session() both take this name, so the companies stay open to the user who
// logs in.
QString ModuleDatabase::user() const {
    return scratch_.session().user.isEmpty() ? QStringLiteral("BENCH") : scratch_.session().user;
}

SessionValues ModuleDatabase::session() const {
    SessionValues s = scratch_.session();
    s.user = user();
    return s;
}

void ModuleDatabase::load(int company, const QString& server) const {
    const SessionValues s = session();
    ModuleLoader::load({s.protocol,
                        s.alias,
                        server.isEmpty() ? s.server : server,
                        s.user,
                        s.password,
                        QString::number(company),
                        {},
                        {}});
    FrmNmTivar->show();
    // Lets the window's first paint happen within the load.
    QApplication::processEvents();
}

platform::DataSet& chainHeaders() {
    return *DtmNmTivar->QryNmTivar;
}

std::vector<std::shared_ptr<void>>& keptObjects() {
    static std::vector<std::shared_ptr<void>> kept;
    return kept;
}

bool forEachEngine(std::function<void(const std::string& engine, Engine kind)> registerEngine) {
    beforeRun([registerEngine = std::move(registerEngine)] {
        // Rethrown, so that a failing load is not timed as a good one.
        platform::application().setErrorHandler(
            [](const std::exception& e) { throw std::runtime_error(e.what()); });
        registerEngine("sqlite", Engine::Sqlite);
        if (!qgetenv("WX_PG_PORT").isEmpty())
            registerEngine("postgres", Engine::Postgres);
    });
    onShutdown([] {
        ModuleLoader::unload();
        // Popped from the back, because a later object may point to an earlier one, as a Case does
        // to its database.
        while (!keptObjects().empty())
            keptObjects().pop_back();
    });
    return true;
}

} // namespace bench
