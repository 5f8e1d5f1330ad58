/*
 * Runs the module inside a Qt main window: it calls the load entry point with the session, turns
 * the returned window id into a widget, embeds it, forwards size changes and finally unloads.
 * Unloading can start from the close event or from the destructor, and `loaded_` makes sure it is
 * done once. The ModuleLibrary is held by reference and must outlive the window.
 */
#include "HostWindow.h"

#include "ModuleLibrary.h"
#include "platform/controls/ScreenFit.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/MessageBox.h"
#include "suite/session/SessionGlobals.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <cstdio>
#include <stdexcept>

namespace {

// The pointer borrows the string's own buffer, so it is valid only while that QString lives
// unchanged. The callers pass members of `options_`, which last as long as the window.
const char16_t* wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

// The module's errors carry the engine's or system's own words apart, as their details.
void reportHostError(const std::exception& error, bool interactive) {
    // Other exceptions have no separate detail, so what() is the whole message and the detail
    // stays empty.
    const auto* own = dynamic_cast<const platform::Error*>(&error);
    const QString text = own ? own->message() : QString::fromUtf8(error.what());
    const QString detail = own ? own->where() : QString();
    std::fprintf(stderr, "wxhost: %s\n", qPrintable(text));
    if (!detail.isEmpty())
        std::fprintf(stderr, "Detalles: %s\n", qPrintable(detail));
    if (interactive)
        platform::showMessage({text, QStringLiteral("wxhost"), platform::MessageButtons::Ok,
                               platform::MessageIcon::Error,
                               detail.isEmpty() ? QString() : platform::supportDetail(detail)});
}

HostWindow::HostWindow(ModuleLibrary& module, SessionOptions options)
    : module_(module)
    , options_(std::move(options)) {
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("wxhost"));
}

HostWindow::~HostWindow() {
    // Covers a window that is destroyed without a close event, as in a batch report or after a
    // failed load; after a normal close this does nothing.
    unloadModule();
}

void HostWindow::loadModule(Embed embed) {
    // What the suite's session library keeps current for its modules.
    platform::application().tag = options_.company.toInt();
    gStCodiUsua = options_.user;
    // A load that fails half-way leaves objects behind that the unload must free.
    loaded_ = true;
    const std::uintptr_t id = module_.WOpLoadDllW(
        0, wide(options_.protocol), wide(options_.alias), wide(options_.server), wide(options_.user),
        wide(options_.password), wide(options_.company), wide(options_.extraParams), wide(options_.client));
    // QWidget::find knows only widgets of this process and gives null for an unknown id, which is
    // treated as a failed load.
    moduleWindow_ = QWidget::find(static_cast<WId>(id));
    if (!moduleWindow_)
        throw std::runtime_error("el módulo no devolvió su ventana");
    if (embed == Embed::No)
        return;
    // Read before embedding, because the frame's layout resizes its central widget.
    const QSize size = moduleWindow_->size();
    setCentralWidget(moduleWindow_);
    moduleWindow_->show();
    // Takes the larger value in each direction: a 500 x 700 module window gives a 640 x 700 frame.
    resize(size.expandedTo(QSize(640, 400)));
    platform::fitIntoScreen(*this);
    if (!platform::application().title.isEmpty())
        setWindowTitle(platform::application().title);
}

bool HostWindow::saveScreenshot(const QString& file) {
    return grab().save(file, "PNG");
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Resize events also arrive before the module's window is embedded and after it is taken back;
    // there is nothing to tell the module then.
    if (!moduleWindow_ || centralWidget() != moduleWindow_)
        return;
    try {
        // The module gets the size of its own area, not that of the frame.
        const QSize area = moduleWindow_->size();
        module_.CambiarTamano(area.width(), area.height());
    } catch (const std::exception& error) {
        // Caught here because Qt does not support exceptions that leave an event handler. No
        // message box appears in a screenshot run.
        reportHostError(error, options_.screenshot.isEmpty());
    }
}

void HostWindow::closeEvent(QCloseEvent* event) {
    unloadModule();
    event->accept();
}

void HostWindow::unloadModule() {
    if (!loaded_)
        return;
    // Cleared before the work starts, so that the destructor, or a nested call during the unload,
    // returns at once.
    loaded_ = false;
    // The module frees its own window: take it back from the frame first.
    if (moduleWindow_ && centralWidget() == moduleWindow_)
        takeCentralWidget();
    try {
        // An error here is reported and not passed on: the destructor also takes this path, and
        // freeAll below must still run.
        module_.WOpUnLoadDll();
    } catch (const std::exception& error) {
        reportHostError(error, options_.screenshot.isEmpty());
    }
    // Nothing the module created may outlive its code.
    platform::application().freeAll();
}
