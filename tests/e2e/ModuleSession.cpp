#include "ModuleSession.h"

#include "platform/Application.h"
#include "suite/TfrmFormaMaestro.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace e2e {

ModuleSession::ModuleSession() {
    module_ = std::make_unique<ModuleLibrary>(qEnvironmentVariable("WX_BUILD_DIR") +
                                              QStringLiteral("/lib/libWNmTivar.so"));
    platform::application().setErrorHandler(
        [this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
}

ModuleSession::~ModuleSession() {
    unload();
    platform::application().setErrorHandler({});
}

void ModuleSession::load() {
    window_ = loadWindow(*module_, db_.session());
}

QWidget* ModuleSession::loadWindow(ModuleLibrary& module, const testsupport::TestSession& s) {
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

void ModuleSession::onNextModal(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> ready) {
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, act, ready] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && (!ready || ready(modal))) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (++*polls > 1500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window became ready";
        }
    });
    timer->start(20);
}

} // namespace e2e
