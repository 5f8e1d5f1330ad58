// Loads the module on the SQLite file named by its argument, types a new description over the
// current chain's, saves, and writes what happened on standard output, one line each:
//   opened: <window title> | <status line>   as the window opened
//   message: <text>   error: <text>   screen: <the description shown after the save>
//   usable: <company> <chains>   the company chosen after the refusal (dropping the change) and the
//                                chains of it that the list read
// With a second argument "retry" it does not drop the change: after the refusal it writes
// "waiting: refused", waits for a line on standard input (the test makes the file writable then),
// saves again and writes what that save said as "again: <text>" lines, then what the read-only
// provider, on the connections opened again for that save, said of a change to the connection:
// "guarded: <text>".
// Run by the read-only test as a user whom file permissions stop.
#include "FaultSteps.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/MessageBox.h"
#include "suite/form/TfrmFormaMaestro.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <cstring>

namespace {

void say(const char* what, const QString& text) {
    std::printf("%s: %s\n", what,
                QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "retry") == 0)) {
        std::fprintf(stderr, "usage: %s DATABASE-FILE [retry]\n", argv[0]);
        return 2;
    }
    const bool retry = argc == 3;
    platform::MessageRecorder messages;
    QStringList errors;
    platform::application().setErrorHandler(
        [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    try {
        ModuleLibrary module(qEnvironmentVariable("WX_BUILD_DIR") +
                             QStringLiteral("/lib/wnmtivar/libWNmTivar.so"));
        const testsupport::TestSession session{QStringLiteral("sqlite"), QString::fromLocal8Bit(argv[1]),
                                               QString(), QStringLiteral("wxtest"), QString()};
        QWidget* window = e2e::ModuleSession::loadWindow(module, session);
        say("opened", window->windowTitle() + QStringLiteral(" | ") +
                          window->findChild<QLabel*>(QStringLiteral("LblMensaje"))->text());
        auto* description = window->findChild<QLineEdit*>(QStringLiteral("DBEdit2"));
        description->setFocus();
        QTest::keyClick(description, Qt::Key_F2);
        QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
        e2e_faults::type(description, QStringLiteral("Cambio que no se graba"));
        QTest::keyClick(description, Qt::Key_S, Qt::ControlModifier);
        for (const QString& m : messages.texts())
            say("message", m);
        say("screen", description->text());
        if (retry) {
            say("waiting", QStringLiteral("refused"));
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 3;
            messages.clear();
            QTest::keyClick(description, Qt::Key_S, Qt::ControlModifier);
            for (const QString& m : messages.texts())
                say("again", m);
            try {
                window->findChild<SDCOMConnection*>(QStringLiteral("DCOMCnction"))
                    ->provider(QStringLiteral("DtsPTemporal"))
                    .open(QStringLiteral("PRAGMA busy_timeout = 0"));
                say("guarded", QStringLiteral("ran"));
            } catch (const platform::DatabaseError& refusal) {
                say("guarded", refusal.message());
            }
            module.WOpUnLoadDll();
            for (const QString& e : errors)
                say("error", e);
            return 0;
        }

        // Reading still works after the refusal: the clerk drops the change by choosing another
        // company, whose chains come from the database.
        messages.setAnswer(platform::MessageResult::No);
        auto* company = window->findChild<QComboBox*>(QStringLiteral("cmbEmpresa"));
        company->setFocus();
        QTest::keyClick(company, Qt::Key_Down);
        const auto* form = qobject_cast<TfrmFormaMaestro*>(window);
        say("usable", QStringLiteral("%1 %2")
                          .arg(platform::application().tag)
                          .arg(form->dtsFrm->dataSet()->recordCount()));
        module.WOpUnLoadDll();
    } catch (const std::exception& e) {
        errors << QString::fromUtf8(e.what());
    }
    for (const QString& e : errors)
        say("error", e);
    platform::application().setErrorHandler({});
    return 0;
}
