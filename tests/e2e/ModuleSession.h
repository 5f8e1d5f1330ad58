#pragma once

#include "ModuleLibrary.h"
#include "platform/runtime/MessageBox.h"
#include "support/DemoTestDatabase.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class TfrmFormaMaestro;

namespace e2e {

/// A test database with the demo data, the module loaded from the build with dlopen, and its window
/// found by the handle the load returns. Messages and errors are recorded, never shown.
class ModuleSession {
public:
    ModuleSession();
    ~ModuleSession();

    testsupport::DemoTestDatabase& db() { return db_; }
    ModuleLibrary& module() { return *module_; }
    /// Loads through WOpLoadDllW for company 1 and shows the window.
    void load();
    /// The same with another session on the same database (another login or server setting).
    void loadAs(const testsupport::TestSession& session);
    void unload();
    QWidget* window() const { return window_; }
    TfrmFormaMaestro* form() const;
    template <class T = QWidget> T* child(const char* name) const {
        T* w = window_ ? window_->findChild<T*>(QLatin1String(name)) : nullptr;
        if (!w)
            throw std::runtime_error(std::string("no component ") + name);
        return w;
    }
    platform::MessageRecorder& messages() { return messages_; }
    const QStringList& errors() const { return errors_; }

    /// Loads `module` through WOpLoadDllW on `session` for company 1 and returns the window that the
    /// returned handle names, shown; throws when there is none. For drivers without a test database.
    static QWidget* loadWindow(ModuleLibrary& module, const testsupport::TestSession& session);

    /// Opens the report's preview with the preview button (a real click), waits for its pages and
    /// exports them with the preview's own PDF and spreadsheet buttons to the given files.
    void exportReport(const QString& pdf, const QString& xlsx);

    /// Runs `act` on the next modal widget once it is shown and `ready` says so (polled between events,
    /// so the modal loop keeps running), within 30 s.
    static void onNextModal(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> ready = {});

private:
    testsupport::DemoTestDatabase db_;
    std::unique_ptr<ModuleLibrary> module_;
    QPointer<QWidget> window_;
    platform::MessageRecorder messages_;
    QStringList errors_;
};

} // namespace e2e
