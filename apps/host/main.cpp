// The host program: takes the session from its command line, loads the module and shows its window, or
// writes the chain report without showing it.
#include "BatchReport.h"
#include "DatabaseChooser.h"
#include "DemoSetup.h"
#include "ExitStatus.h"
#include "HostWindow.h"
#include "ModuleLibrary.h"
#include "SessionOptions.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/QtTranslations.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

namespace {

// Argument 0, the program's name, stays in the list because SessionOptions::parse() expects it
// there.
QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help, version and a wrong command line need no display: they are answered before any application
// object exists. Returns -1 when the program goes on.
int answerWithoutApplication(const QStringList& arguments, SessionOptions& options) {
    try {
        options = SessionOptions::parse(arguments);
    } catch (const CommandLineError& error) {
        // Errors go to the standard error, while help and version go to the standard output, where
        // they can be piped.
        std::fprintf(stderr, "wxhost: %s\nVea «wxhost --help».\n", error.what());
        return kExitBadCommandLine;
    }
    if (options.help) {
        std::fputs(SessionOptions::helpText().toLocal8Bit().constData(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("wxhost %s\n", WX_VERSION);
        return kExitOk;
    }
    return -1;
}

// The company the module opened: the one asked for when the user was given it, else the first one.
bool openedAskedCompany(const SessionOptions& options) {
    // loadModule() puts the requested company into `tag` before the load, so a different value
    // here means that the module changed it. Without a requested company, whatever was opened is
    // accepted.
    return options.company.isEmpty() || platform::application().tag == options.company.toInt();
}

QString companyNotGiven(const SessionOptions& options) {
    return QStringLiteral("El usuario «%1» no tiene asignada la empresa %2")
        .arg(options.user, options.company);
}

// Loads without embedding, checks the company, then writes. Failures of the first two steps count
// as a refused session, and only a failure of the writing itself gives the report status.
int writeReport(HostWindow& window, const SessionOptions& options) {
    try {
        window.loadModule(HostWindow::Embed::No);
    } catch (const std::exception& error) {
        reportHostError(error, false);
        return kExitRefused;
    }
    // Checked before writing, so that no file is produced with another company's data under the
    // requested name.
    if (!openedAskedCompany(options)) {
        std::fprintf(stderr, "wxhost: %s; no se escribió el informe.\n",
                     qPrintable(companyNotGiven(options)));
        return kExitRefused;
    }
    try {
        writeChainReport(options.report);
    } catch (const std::exception& error) {
        reportHostError(error, false);
        return kExitReportFailed;
    }
    return kExitOk;
}

// Serves both the interactive window and the screenshot run. The latter uses the same event loop,
// but closes itself and shows no message boxes.
int showWindow(HostWindow& window, const SessionOptions& options) {
    const bool interactive = !options.batch();
    try {
        window.loadModule(HostWindow::Embed::Yes);
    } catch (const std::exception& error) {
        reportHostError(error, interactive);
        return kExitRefused;
    }
    // Remembered only after a successful load, so a file that did not open is not offered next
    // time.
    if (interactive && options.protocol == u"sqlite")
        rememberDatabase(options.server);
    window.show();
    // Unlike in a report, another company is no failure here: the window stays open and the person
    // is told which one it shows.
    if (!openedAskedCompany(options)) {
        const QString text =
            companyNotGiven(options) +
            QStringLiteral(": la ventana se abrió en la empresa %1.").arg(platform::application().tag);
        std::fprintf(stderr, "wxhost: %s\n", qPrintable(text));
        if (interactive)
            platform::messageBox(text, QStringLiteral("Cadenas de traslados"), platform::MessageButtons::Ok,
                                 platform::MessageIcon::Information);
    }
    int result = kExitOk;
    // The half second lets the event loop show and paint the window before it is grabbed. The
    // lambda may capture locals by reference because exec() below keeps this function running
    // until after it has fired.
    if (!interactive)
        QTimer::singleShot(500, &window, [&] {
            if (!window.saveScreenshot(options.screenshot)) {
                std::fprintf(stderr, "wxhost: no se pudo escribir %s\n", qPrintable(options.screenshot));
                result = kExitFailed;
            }
            // Closing unloads the module while the event loop still runs; quit() then ends the
            // loop.
            window.close();
            QApplication::quit();
        });
    const int code = QApplication::exec();
    // A failed screenshot decides the status, since the event loop itself ends normally in that
    // case.
    return result != kExitOk ? result : code;
}

// The password comes first because both the demo setup and the module's load use it. Errors that
// showWindow() and writeReport() do not turn into a status of their own end here as the general
// failure.
int run(SessionOptions& options) {
    const bool interactive = !options.batch();
    try {
        options.readPassword();
        if (options.initDemo)
            initDemoDatabase(options);
        // The order of these two matters: locals are destroyed in reverse, so the window unloads
        // the module while the library's code is still mapped.
        ModuleLibrary module(options.modulePath);
        HostWindow window(module, options);
        // With both --report and --screenshot given, the report is written and no picture is
        // taken.
        return options.report.isEmpty() ? showWindow(window, options) : writeReport(window, options);
    } catch (const std::exception& error) {
        reportHostError(error, interactive);
        return kExitFailed;
    }
}

} // namespace

int main(int argc, char** argv) {
    SessionOptions options;
    // -1 means go on; any status from 0 up ends the program here, before Qt needs a display.
    if (const int answered = answerWithoutApplication(argumentsOf(argc, argv), options); answered >= 0)
        return answered;
    // A batch report needs no screen: without a platform chosen by hand it runs offscreen.
    if (!options.report.isEmpty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the environment variable above has to
    // be set by now.
    QApplication app(argc, argv);
    // These names select the QSettings store, so they must be set before chooseDatabase() reads
    // the last file.
    QApplication::setOrganizationName(QStringLiteral("Wendax"));
    QApplication::setApplicationName(QStringLiteral("wxhost"));
    QApplication::setApplicationVersion(QStringLiteral(WX_VERSION));
    platform::ensureQtSpanish();
    // Resolved only now because applicationDirPath() needs the application object.
    if (options.modulePath.isEmpty())
        options.modulePath =
            QDir(QApplication::applicationDirPath()).filePath(QStringLiteral(WX_MODULE_FROM_PROGRAM));
    // parse() lets an empty server through only for an interactive SQLite run, so the dialog never
    // appears in a batch command.
    if (options.server.isEmpty()) {
        options.server = chooseDatabase();
        if (options.server.isEmpty())
            return kExitOk; // the person cancelled
    }
    return run(options);
}
