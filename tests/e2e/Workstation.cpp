// One clerk's workstation for the concurrency test: loads the module as the host does, waits for the
// start signal (a file appearing), creates chains with two lines each through the window, saves each,
// and prints what it saved and what it was told:
//   SAVED <chain number> <description>
//   TOLD <message>
//   UNSAVED <description> after <the last statement its save sent>
// Session from the environment: WX_WS_PROTOCOL, WX_WS_SERVER, WX_WS_ALIAS, WX_WS_USER, WX_PASSWORD.
// Arguments: TAG CHAINS EMPLOYEE CONTRACT GOFILE
// Faults, from the environment, for the interrupted-save tests:
//   WX_WS_KILL_AT=N   the process kills itself (SIGKILL) before the N-th statement that its saves send
//   WX_WS_COLLIDE=1   just before each save another workstation takes the number of the chain typed
//   WX_WS_DELETE=N    instead of typing chains, deletes chain N with its lines from the list

#include "ModuleLibrary.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/MessageBox.h"
#include "suite/form/TfrmFormaMaestro.h"
#include "suite/sql/DriverConnections.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char16_t* u(const QString& v) {
    return reinterpret_cast<const char16_t*>(v.utf16());
}

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The statement that a refused save sent last, said with the refusal.
QString lastStatement;

void traceStatements() {
    DriverConnections::setStatementHook([](const QString& text) { lastStatement = text; });
}

void killAtStatement(int n) {
    static int sent = 0;
    DriverConnections::setStatementHook([n](const QString&) {
        if (++sent == n)
            ::kill(::getpid(), SIGKILL);
    });
}

/// Another workstation saves a bare chain header under `chain`, through a connection of its own.
void takeNumber(int chain) {
    const bool sqlite = qEnvironmentVariable("WX_WS_PROTOCOL") == QLatin1String("sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), QStringLiteral("other"));
        const QString server = qEnvironmentVariable("WX_WS_SERVER");
        if (sqlite) {
            db.setDatabaseName(server);
        } else {
            db.setHostName(server.section(QLatin1Char(':'), 0, 0));
            db.setPort(server.section(QLatin1Char(':'), 1).toInt());
            db.setDatabaseName(qEnvironmentVariable("WX_WS_ALIAS"));
            db.setUserName(qEnvironmentVariable("WX_WS_USER"));
            db.setPassword(qEnvironmentVariable("WX_PASSWORD"));
        }
        QSqlQuery q(db);
        if (!db.open() ||
            !q.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, "
                                   "DES_CADE, EJE_CUTA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, -1, -1, "
                                   "'-1', 'De otro puesto', 'N', 'OTRO', '2024-03-15 09:30:00', 'A')")
                        .arg(chain)))
            say(QStringLiteral("ERROR ") + q.lastError().text() + db.lastError().text());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: e2e_workstation TAG CHAINS EMPLOYEE CONTRACT GOFILE\n");
        return 2;
    }
    const QString tag = QString::fromLocal8Bit(argv[1]);
    int chains = QString::fromLocal8Bit(argv[2]).toInt();
    const QString employee = QString::fromLocal8Bit(argv[3]), contract = QString::fromLocal8Bit(argv[4]);
    const QString go = QString::fromLocal8Bit(argv[5]);

    platform::MessageRecorder messages;
    int errors = 0;
    platform::application().setErrorHandler([&](const std::exception& e) {
        ++errors;
        say(QStringLiteral("ERROR ") + QString::fromUtf8(e.what()));
    });
    try {
        ModuleLibrary module(qEnvironmentVariable("WX_BUILD_DIR") +
                             QStringLiteral("/lib/wnmtivar/libWNmTivar.so"));
        const QString none, company = QStringLiteral("1"), version = QStringLiteral("1.0;22/12/2026");
        const std::uintptr_t handle = module.WOpLoadDllW(
            0, u(qEnvironmentVariable("WX_WS_PROTOCOL")), u(qEnvironmentVariable("WX_WS_ALIAS")),
            u(qEnvironmentVariable("WX_WS_SERVER")), u(qEnvironmentVariable("WX_WS_USER")),
            u(qEnvironmentVariable("WX_PASSWORD")), u(company), u(none), u(version));
        auto* form = qobject_cast<TfrmFormaMaestro*>(QWidget::find(WId(handle)));
        if (!form)
            return 3;
        form->show();
        QApplication::setActiveWindow(form);
        QApplication::processEvents();
        auto* list = form->findChild<QWidget*>(QStringLiteral("DBGFrm"));
        auto* description = form->findChild<QLineEdit*>(QStringLiteral("DBEdit2"));
        auto* lines = form->findChild<platform::DBGrid*>(QStringLiteral("DBGDetalle"));
        platform::DataSet* master = form->dtsFrm->dataSet();
        platform::DataSet* detail = lines->dataSource()->dataSet();

        say(QStringLiteral("READY"));
        while (!QFile::exists(go))
            QThread::msleep(5);
        if (qEnvironmentVariableIsSet("WX_WS_KILL_AT"))
            killAtStatement(qEnvironmentVariableIntValue("WX_WS_KILL_AT"));
        else
            traceStatements();
        if (qEnvironmentVariableIsSet("WX_WS_DELETE")) {
            master->locate(QStringLiteral("COD_CADE"), qEnvironmentVariableIntValue("WX_WS_DELETE"));
            messages.setAnswer(platform::MessageResult::Ok);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Delete);
            for (const QString& m : messages.texts())
                say(QStringLiteral("TOLD ") + m);
            say(form->hasPendingChanges() ? QStringLiteral("UNSAVED") : QStringLiteral("DELETED"));
            chains = 0;
        }
        for (int i = 1; i <= chains; ++i) {
            const QString text = QStringLiteral("Cadena %1-%2").arg(tag).arg(i);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Insert);
            description->setFocus();
            QTest::keyClicks(description, text);
            for (int l = 0; l < 2; ++l) {
                lines->setFocus();
                QTest::keyClick(lines, Qt::Key_Insert);
                detail->fieldByName(QStringLiteral("COD_EMPL"))->setAsString(employee);
                detail->fieldByName(QStringLiteral("NRO_CONT"))->setAsString(contract);
                detail->post();
            }
            messages.clear();
            if (qEnvironmentVariableIsSet("WX_WS_COLLIDE"))
                takeNumber(master->fieldByName(QStringLiteral("COD_CADE"))->asInteger());
            QTest::keyClick(lines, Qt::Key_S, Qt::ControlModifier);
            for (const QString& m : messages.texts())
                say(QStringLiteral("TOLD ") + m);
            if (form->hasPendingChanges())
                say(QStringLiteral("UNSAVED ") + text + QStringLiteral(" after ") + lastStatement.left(120));
            else
                say(QStringLiteral("SAVED %1 %2")
                        .arg(master->fieldByName(QStringLiteral("COD_CADE"))->asInteger())
                        .arg(text));
        }
        module.WOpUnLoadDll();
    } catch (const std::exception& e) {
        say(QStringLiteral("ERROR ") + QString::fromUtf8(e.what()));
        return 1;
    }
    return errors == 0 ? 0 : 1;
}
