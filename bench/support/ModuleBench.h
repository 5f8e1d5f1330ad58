#pragma once
// What the benchmarks of the open module share: a scratch database with the demo data and the chains
// they fill, the module loaded on it as the host loads it, and their cases registered per engine.

#include "ScratchDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class DataSet;
}

namespace bench {

using Engine = fixtures::ScratchDatabase::Engine;

/// A database of one engine with the demo data, what `fill` adds, and `companies` open to the user.
class ModuleDatabase {
public:
    ModuleDatabase(Engine engine, const std::function<void(QSqlDatabase&)>& fill,
                   std::initializer_list<int> companies);

    QString user() const;
    /// The session of the user the companies are open to.
    SessionValues session() const;
    bool postgres() const { return scratch_.isPostgres(); }
    /// A plain connection of its own, open.
    QSqlDatabase sql() const { return scratch_.sql(); }
    /// Loads the module on `company`, reaching the server at `server` (the database's own when empty),
    /// and shows its window.
    void load(int company, const QString& server = {}) const;

private:
    fixtures::ScratchDatabase scratch_;
};

/// The open window's chain headers.
platform::DataSet& chainHeaders();

/// Keeps `object` until the benchmarks ran and the module is unloaded; returns it.
template <class T> T* keep(std::unique_ptr<T> object);

/// Once the application is up, calls `registerEngine` for SQLite, and for PostgreSQL when WX_PG_PORT names
/// a running cluster; an error the module reports leaves the benchmark. After the benchmarks the module
/// is unloaded and what keep holds goes, last kept first. Returns true, to be called as the file starts.
bool forEachEngine(std::function<void(const std::string& engine, Engine kind)> registerEngine);

std::vector<std::shared_ptr<void>>& keptObjects();

template <class T> T* keep(std::unique_ptr<T> object) {
    T* kept = object.get();
    keptObjects().push_back(std::shared_ptr<T>(std::move(object)));
    return kept;
}

} // namespace bench
