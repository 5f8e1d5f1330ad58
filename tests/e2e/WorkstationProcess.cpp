/*
 * Runs the workstation program as a child process, hands it the login through environment
 * variables and gathers its standard output as lines. Waiting and finishing both collect output
 * through read(), so output() holds only what one of them has already fetched.
 */
#include "WorkstationProcess.h"

namespace e2e {

WorkstationProcess::WorkstationProcess(const testsupport::TestSession& session, const QStringList& arguments,
                                       const QProcessEnvironment& faults) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WX_WS_PROTOCOL"), session.protocol);
    env.insert(QStringLiteral("WX_WS_SERVER"), session.server);
    env.insert(QStringLiteral("WX_WS_ALIAS"), session.alias);
    env.insert(QStringLiteral("WX_WS_USER"), session.user);
    env.insert(QStringLiteral("WX_PASSWORD"), session.password);
    // Inserted last, so a fault variable replaces a system or session value of the same name.
    env.insert(faults);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(qEnvironmentVariable("WX_BUILD_DIR") + QStringLiteral("/bin/e2e_workstation"), arguments);
}

void WorkstationProcess::read() {
    output_ +=
        QString::fromUtf8(process_.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool WorkstationProcess::waitReady() {
    while (!output_.contains(QStringLiteral("READY")) && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(1000);
        read();
    }
    return output_.contains(QStringLiteral("READY"));
}

bool WorkstationProcess::finish(int ms) {
    // waitForFinished() returns false for a process that has already ended, so the state is tested
    // first.
    const bool ended = process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
    read();
    return ended;
}

} // namespace e2e
