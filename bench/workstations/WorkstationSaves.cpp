// One workstation of the many-workstation benchmark, a process of its own with a connection of its
// own: the chain data module linked as the window links it, its company's list open, and the saver set
// up as the window sets it up. It says READY, waits for a line on its input, then types CHAINS new
// chains of LINES lines (not timed) and saves each with one press, saying for each:
//   REFUSED <description> <message>   (the clerk presses again, up to 5 times)
//   SAVED <chain number> <description> <milliseconds from the first press> <round trips>
// and at the end DONE <first typing started> <last save ended> (steady clock in nanoseconds: the
// system's monotonic clock, the same in every process).
// Session from the environment: WX_WS_SERVER, WX_WS_ALIAS, WX_WS_USER, WX_PASSWORD. With WX_WS_TRACE
// set it also says SENT <statement> for each statement its first save sends (to see where a save's
// round trips go).
// Arguments: TAG COMPANY CHAINS LINES EMPLOYEE:CONTRACT...

#include "WindowLinks.h"
#include "data/TDtmNmTivar.h"
#include "platform/runtime/Application.h"
#include "report/TDtmReporte.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/DriverConnections.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPresses = 5;

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

qint64 nanoseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

struct Employee {
    QString code;
    QString contract;
};

/// The chain window's data and its saver, without the window.
class Workstation {
public:
    Workstation(int company) {
        SessionValues session;
        session.protocol = QStringLiteral("postgresql");
        session.server = qEnvironmentVariable("WX_WS_SERVER");
        session.alias = qEnvironmentVariable("WX_WS_ALIAS");
        session.user = qEnvironmentVariable("WX_WS_USER");
        session.password = qEnvironmentVariable("WX_PASSWORD");
        links_.open(session);
        links_.link(data_, reports_);
        fixtures::WindowLinks::openChainList(data_, company);
        saver_.setMaster(data_.QryNmTivar);
        saver_.setScope(QStringLiteral("COD_EMPR"), company);
        saver_.setNumberedColumn(QStringLiteral("COD_CADE"));
        saver_.addDetail({data_.QryDetNmTivar, QStringLiteral("COD_CONS"), {}});
    }

    void type(const QString& description, const QList<Employee>& employees) {
        data_.QryNmTivar->append();
        data_.QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(description);
        data_.QryNmTivar->post();
        for (const Employee& e : employees) {
            data_.QryDetNmTivar->append();
            data_.QryDetNmTivar->fieldByName(QStringLiteral("COD_EMPL"))->setValue(e.code);
            data_.QryDetNmTivar->fieldByName(QStringLiteral("NRO_CONT"))->setValue(e.contract);
            data_.QryDetNmTivar->post();
        }
    }

    void save() { saver_.save(); }
    int chainNumber() const { return data_.QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger(); }
    qint64 roundTrips() const { return links_.connection.traffic().roundTrips; }

private:
    fixtures::WindowLinks links_;
    TDtmNmTivar data_;
    TDtmReporte reports_;
    MasterDetailSaver saver_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: workstation_saves TAG COMPANY CHAINS LINES EMPLOYEE:CONTRACT...\n");
        return 2;
    }
    const QString tag = QString::fromLocal8Bit(argv[1]);
    const int company = QString::fromLocal8Bit(argv[2]).toInt();
    const int chains = QString::fromLocal8Bit(argv[3]).toInt();
    const int lines = QString::fromLocal8Bit(argv[4]).toInt();
    QList<Employee> staff;
    for (int i = 5; i < argc; ++i) {
        const QString pair = QString::fromLocal8Bit(argv[i]);
        staff.push_back({pair.section(QLatin1Char(':'), 0, 0), pair.section(QLatin1Char(':'), 1)});
    }
    platform::application().setErrorHandler(
        [](const std::exception& e) { say(QStringLiteral("ERROR ") + QString::fromUtf8(e.what())); });
    try {
        Workstation ws(company);
        say(QStringLiteral("READY"));
        std::string go;
        std::getline(std::cin, go);
        if (qEnvironmentVariableIsSet("WX_WS_TRACE"))
            DriverConnections::setStatementHook(
                [](const QString& text) { say(QStringLiteral("SENT ") + text.simplified().left(160)); });
        const Clock::time_point start = Clock::now();
        Clock::time_point end = start;
        for (int i = 1; i <= chains; ++i) {
            // Each line a different employee, as a clerk types them.
            QList<Employee> typed;
            for (int l = 0; l < lines; ++l)
                typed.push_back(staff[(i * lines + l) % staff.size()]);
            const QString description = QStringLiteral("Cadena %1-%2").arg(tag).arg(i);
            ws.type(description, typed);
            const qint64 trips = ws.roundTrips();
            const Clock::time_point pressed = Clock::now();
            // A refused save leaves the rows as typed: the clerk presses again, a few times at most.
            for (int refusals = 0;; ++refusals) {
                try {
                    ws.save();
                    break;
                } catch (const std::exception& e) {
                    say(QStringLiteral("REFUSED %1 %2")
                            .arg(description)
                            .arg(QString::fromUtf8(e.what()).simplified()));
                    if (refusals == kPresses - 1)
                        return 1;
                }
            }
            end = Clock::now();
            DriverConnections::setStatementHook({});
            say(QStringLiteral("SAVED %1 %2 %3 %4")
                    .arg(ws.chainNumber())
                    .arg(description)
                    .arg(std::chrono::duration<double, std::milli>(end - pressed).count(), 0, 'f', 3)
                    .arg(ws.roundTrips() - trips));
        }
        say(QStringLiteral("DONE %1 %2").arg(nanoseconds(start)).arg(nanoseconds(end)));
    } catch (const std::exception& e) {
        say(QStringLiteral("ERROR ") + QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
