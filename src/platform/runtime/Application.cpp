#include "platform/runtime/Application.h"

#include "platform/runtime/Errors.h"
#include "platform/runtime/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

namespace platform {

Application& Application::instance() {
    // Never destroyed: the objects it owns are freed by freeAll() while Qt is still running.
    static Application* app = new Application;
    return *app;
}

Application& application() {
    return Application::instance();
}

// The executable's full path, as the classic runtime gives it for argument 0: a bare program name
// found through PATH would not open.
Application::Application()
    : exeName(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                           : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
    , errorHandler_(showError) {
    pinTimeZone();
}

Application::~Application() = default;

void Application::pinTimeZone() {
    // Without TZ the C library checks the zone file again for every local time it converts, which
    // dominates reading large results with date-time columns; the zone is the system's either way.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

void Application::freeAll() {
    while (!owned_.isEmpty()) {
        QPointer<QObject> last = owned_.takeLast();
        delete last.data();
    }
}

QList<QObject*> Application::ownedObjects() const {
    QList<QObject*> alive;
    for (const auto& object : owned_)
        if (object)
            alive.append(object.data());
    return alive;
}

void Application::handleError(const std::exception& error) {
    errorHandler_(error);
}

void Application::setErrorHandler(ErrorHandler handler) {
    errorHandler_ = handler ? std::move(handler) : ErrorHandler(showError);
}

void Application::setCreationHook(CreationHook hook) {
    creationHook_ = std::move(hook);
}

void Application::runCreationHook(QObject& object) {
    if (creationHook_)
        creationHook_(object);
}

void Application::adopt(QObject* object) {
    // Forget objects freed since, so the list does not grow over many loads.
    owned_.removeIf([](const QPointer<QObject>& p) { return p.isNull(); });
    owned_.append(object);
}

void showError(const std::exception& error) {
    const auto* own = dynamic_cast<const Error*>(&error);
    Message message{own ? own->message() : QString::fromUtf8(error.what()), application().title,
                    MessageButtons::Ok, MessageIcon::Error};
    if (own && !own->where().isEmpty())
        message.detail = supportDetail(own->where());
    showMessage(message);
}

} // namespace platform
