// The host program: takes the session from its command line, loads the module and shows its window.
#include "BatchReport.h"
#include "DemoSetup.h"
#include "HostWindow.h"
#include "ModuleLibrary.h"
#include "SessionOptions.h"
#include "platform/runtime/QtTranslations.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {

// A batch report needs no screen: without a platform chosen by hand it runs offscreen.
void chooseOffscreenForReport(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--report") == 0 || qstrncmp(argv[i], "--report=", 9) == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char** argv) {
    chooseOffscreenForReport(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wxhost"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    platform::ensureQtSpanish();
    SessionOptions options;
    try {
        options = SessionOptions::parse(QApplication::arguments());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wxhost: %s\n", error.what());
        return 2;
    }
    const bool interactive = options.screenshot.isEmpty() && options.report.isEmpty();
    try {
        options.readPassword();
        if (options.initDemo)
            initDemoDatabase(options);
        ModuleLibrary module(options.modulePath);
        HostWindow window(module, options);
        window.loadModule();
        if (!options.report.isEmpty()) {
            writeChainReport(options.report);
            return 0;
        }
        window.show();
        int result = 0;
        if (!interactive)
            QTimer::singleShot(500, &window, [&] {
                if (!window.saveScreenshot(options.screenshot)) {
                    std::fprintf(stderr, "wxhost: cannot write %s\n", qPrintable(options.screenshot));
                    result = 1;
                }
                window.close();
                QApplication::quit();
            });
        const int code = QApplication::exec();
        return result != 0 ? result : code;
    } catch (const std::exception& error) {
        reportHostError(error, interactive);
        return 1;
    }
}
