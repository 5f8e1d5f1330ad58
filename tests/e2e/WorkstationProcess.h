#pragma once

#include "support/TestDatabase.h"

#include <QProcess>
#include <QStringList>

namespace e2e {

/// One e2e_workstation process on the test database (see Workstation.cpp for its arguments, its
/// output and the faults the environment asks of it).
class WorkstationProcess {
public:
    /// Starts it with `faults` added to its environment ("WX_WS_KILL_AT" and the like).
    WorkstationProcess(const testsupport::TestSession& session, const QStringList& arguments,
                       const QProcessEnvironment& faults = {});
    /// Waits until its window is open; false when it ended first.
    bool waitReady();
    /// Waits for the end (at most `ms`) and reads the rest of its output; false on a time-out.
    bool finish(int ms);
    bool killed() const { return process_.exitStatus() == QProcess::CrashExit; }
    int exitCode() const { return process_.exitCode(); }
    const QStringList& output() const { return output_; }
    std::string log() const { return output_.join(QLatin1Char('\n')).toStdString(); }

private:
    void read();

    QProcess process_;
    QStringList output_;
};

} // namespace e2e
