#pragma once

#include "SessionOptions.h"

#include <QMainWindow>
#include <QPointer>

class ModuleLibrary;

/// The host's frame: loads the module through its entry point, embeds the window it returns as the
/// central widget, passes size changes on to it and unloads the module when it closes.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(ModuleLibrary& module, SessionOptions options);
    ~HostWindow() override;

    /// Whether the module's window goes into the frame: a batch report never shows it.
    enum class Embed { Yes, No };
    /// Loads the module, and embeds its window when asked; errors of the entry point pass through.
    void loadModule(Embed embed);
    /// Grabs the window to a PNG file.
    bool saveScreenshot(const QString& file);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void unloadModule();

    ModuleLibrary& module_;
    SessionOptions options_;
    QPointer<QWidget> moduleWindow_;
    bool loaded_ = false;
};

/// Reports an error that left an entry point: on the standard error, and in a message box unless
/// nobody is there to close it.
void reportHostError(const std::exception& error, bool interactive);
