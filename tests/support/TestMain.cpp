#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The test cluster's port (and the pooler's in front of it) is chosen when it starts: its folder says
// which.
void takePort(const char* portVariable, const char* folderVariable) {
    if (!qEnvironmentVariableIsEmpty(portVariable) || qEnvironmentVariableIsEmpty(folderVariable))
        return;
    QFile port(qEnvironmentVariable(folderVariable) + QStringLiteral("/port"));
    if (port.open(QIODevice::ReadOnly))
        qputenv(portVariable, port.readAll().trimmed());
}

} // namespace

// Every test binary runs headless inside one QApplication, as the module runs inside its host.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    takePort("WX_PG_PORT", "WX_PG_DIR");
    takePort("WX_PG_POOLER_PORT", "WX_PG_POOLER_DIR");
    // What Qt and the programs under test remember (file dialogs, the last database) stays out of the
    // real user's settings; child processes inherit the folder.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
