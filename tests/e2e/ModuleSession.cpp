/*
 * Loads the module's shared library from the build directory and drives its window in-process
 * through the exported load and unload calls. Exceptions reported to the application's error
 * handler collect in a list that tests can check. Modal windows are handled by a polling timer
 * that has to be armed before the action that opens them, since that action returns only after the
 * modal loop ends.
 */
#include "ModuleSession.h"

#include "platform/report/preview/PreviewWindow.h"
#include "platform/runtime/Application.h"
#include "suite/form/TfrmFormaMaestro.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace e2e {

ModuleSession::ModuleSession() {
    module_ = std::make_unique<ModuleLibrary>(qEnvironmentVariable("WX_BUILD_DIR") +
                                              QStringLiteral("/lib/wnmtivar/libWNmTivar.so"));
    platform::application().setErrorHandler(
        [this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
}

ModuleSession::~ModuleSession() {
    // Unloads first, while the handler is still installed, so errors reported on the way out are
    // recorded; the handler captures this and must be gone before the members are. After a test's
    // own unload(), WOpUnLoadDll is called a second time here.
    unload();
    platform::application().setErrorHandler({});
}

void ModuleSession::load() {
    loadAs(db_.session());
}

void ModuleSession::loadAs(const testsupport::TestSession& session) {
    window_ = loadWindow(*module_, session);
}

QWidget* ModuleSession::loadWindow(ModuleLibrary& module, const testsupport::TestSession& s) {
    // The pointers lead into the QStrings' own buffers, so company, extra and version are named
    // locals that outlive the call.
    auto u = [](const QString& v) { return reinterpret_cast<const char16_t*>(v.utf16()); };
    const QString company = QStringLiteral("1"), extra = QString(),
                  version = QStringLiteral("1.0;22/12/2026");
    const std::uintptr_t handle = module.WOpLoadDllW(0, u(s.protocol), u(s.alias), u(s.server), u(s.user),
                                                     u(s.password), u(company), u(extra), u(version));
    QWidget* window = QWidget::find(WId(handle));
    if (!window)
        throw std::runtime_error("the load returned no window");
    window->show();
    QApplication::processEvents();
    return window;
}

void ModuleSession::unload() {
    if (module_)
        module_->WOpUnLoadDll();
    QApplication::processEvents();
}

TfrmFormaMaestro* ModuleSession::form() const {
    return qobject_cast<TfrmFormaMaestro*>(window_.data());
}

void ModuleSession::exportReport(const QString& pdf, const QString& xlsx) {
    onNextModal(
        [&](QWidget* w) {
            auto* preview = qobject_cast<report::PreviewWindow*>(w);
            ASSERT_NE(preview, nullptr);
            preview->setFileChooser([&](const QString&, const QString& filter, const QString&, bool) {
                return filter.contains(QStringLiteral("xlsx"), Qt::CaseInsensitive) ? xlsx : pdf;
            });
            preview->findChild<QAbstractButton*>(QStringLiteral("btnExportPdf"))->click();
            preview->findChild<QAbstractButton*>(QStringLiteral("btnExportXlsx"))->click();
            preview->close();
        },
        // Polled between events: a wait inside the step would hold up the preview's own preparation.
        [](QWidget* w) {
            auto* preview = qobject_cast<report::PreviewWindow*>(w);
            // A modal of another type counts as ready, so the step's assertion fails at once
            // instead of after the full polling time.
            return !preview || !preview->isPreparing();
        });
    QTest::mouseClick(child<QAbstractButton>("spbPreview"), Qt::LeftButton);
}

void ModuleSession::onNextModal(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> ready) {
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, act, ready] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && (!ready || ready(modal))) {
            // Stops before the step runs: act may spin an event loop of its own, and another tick
            // would run it twice.
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (++*polls > 1500) {
            // 1500 unready polls at 20 ms make about 30 s.
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window became ready";
        }
    });
    timer->start(20);
}

} // namespace e2e
