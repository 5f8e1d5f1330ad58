#pragma once
// Platform runtime: Creatable, Application.

#include "platform/runtime/Export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace platform {

/// An object whose creation code runs apart from its constructor, so that whoever holds a reference to
/// it can see it (through that reference) while the creation code runs.
class WX_EXPORT Creatable {
public:
    virtual ~Creatable() = default;
    /// The object's creation code; an exception here means the object was never created.
    virtual void create() = 0;
};

/// The process's application object: the current company (`tag`), the title, the executable's name,
/// the owner of the forms and data modules created through it, and the handler of errors that reach
/// an event guard. One per process, shared by host and modules through the platform library.
class WX_EXPORT Application {
public:
    using ErrorHandler = std::function<void(const std::exception&)>;
    using CreationHook = std::function<void(QObject&)>;

    static Application& instance();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Constructs a T, sets `ref` to it, then runs its creation code. On an exception `ref` is emptied,
    /// the object destroyed and the exception rethrown; otherwise the application owns the object until
    /// freeAll() or until someone deletes it earlier.
    template <class T> void createForm(T*& ref);
    /// As above, for a reference that empties itself when the object is freed elsewhere.
    template <class T> void createForm(QPointer<T>& ref);
    /// As above, with `wire` run on the object after the creation hook and before its creation code:
    /// whoever creates the object hands it what it needs there. An exception from `wire` counts as a
    /// failure of the creation code.
    template <class T> void createForm(QPointer<T>& ref, const std::function<void(T&)>& wire);

    /// Deletes every owned object still alive, the last created first.
    void freeAll();
    /// Owned objects still alive, in order of creation.
    QList<QObject*> ownedObjects() const;

    /// Hands an error to the error handler (default: a message box through the message seam).
    void handleError(const std::exception& error);
    /// Replaces the error handler; an empty handler restores the default one.
    void setErrorHandler(ErrorHandler handler);

    /// Fault injection for tests: runs on every object created through createForm, after `ref` is set
    /// and before the creation code; an exception it throws counts as a failure of the creation code.
    /// An empty hook removes it.
    void setCreationHook(CreationHook hook);

    /// Reads the process's time zone once instead of at every local-time conversion (sets TZ to the
    /// system zone when it is not set). Runs when the application object is created.
    static void pinTimeZone();

    int tag = 0;
    QString title;
    QString exeName;

private:
    Application();
    ~Application();
    template <class T, class Ref> void createInto(Ref& ref, const std::function<void(T&)>& wire = {});
    void runCreationHook(QObject& object);
    void adopt(QObject* object);

    QList<QPointer<QObject>> owned_;
    ErrorHandler errorHandler_;
    CreationHook creationHook_;
};

/// Shows an error as the application's default error handler does: the error's own message as the
/// text, and where it came from (a component, a provider) in the details.
WX_EXPORT void showError(const std::exception& error);

/// Shorthand for Application::instance().
WX_EXPORT Application& application();

template <class T, class Ref> void Application::createInto(Ref& ref, const std::function<void(T&)>& wire) {
    static_assert(std::is_base_of_v<QObject, T> && std::is_base_of_v<Creatable, T>,
                  "createForm needs a QObject with creation code");
    auto object = std::make_unique<T>();
    ref = object.get();
    try {
        runCreationHook(*object);
        if (wire)
            wire(*object);
        static_cast<Creatable&>(*object).create();
    } catch (...) {
        ref = nullptr;
        throw;
    }
    adopt(object.release());
}

template <class T> void Application::createForm(T*& ref) {
    createInto<T>(ref);
}

template <class T> void Application::createForm(QPointer<T>& ref) {
    createInto<T>(ref);
}

template <class T> void Application::createForm(QPointer<T>& ref, const std::function<void(T&)>& wire) {
    createInto<T>(ref, wire);
}

} // namespace platform
