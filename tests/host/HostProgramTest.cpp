#include "platform/runtime/VersionInfo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString kHost = QStringLiteral(WX_HOST_PROGRAM);

TEST(HostProgram, CarriesItsFileDescriptionForTheFirstTranslation) {
    const std::uint32_t size = platform::getFileVersionInfoSize(kHost, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(platform::getFileVersionInfo(kHost, 0, size, block.data()));
    void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(
        platform::verQueryValue(block.data(), QStringLiteral("\\VarFileInfo\\Translation"), &value, &length));
    std::uint32_t translation = 0;
    std::memcpy(&translation, value, sizeof translation);
    EXPECT_EQ(translation, 0x04E40409u);
    ASSERT_TRUE(platform::verQueryValue(
        block.data(), QStringLiteral("\\StringFileInfo\\040904E4\\FileDescription"), &value, &length));
    EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t*>(value)),
              QStringLiteral("GESTION Y ADMON. DE REC. HUMANOS"));
}

TEST(HostProgram, RefusesAPasswordOnTheCommandLine) {
    QProcess host;
    host.start(kHost, {QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--password"),
                       QStringLiteral("secreto")});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 2);
    EXPECT_TRUE(host.readAllStandardError().contains("password"));
}

// A batch report runs where there is no display and no platform chosen by hand.
TEST(HostProgram, WritesTheReportWithoutADisplay) {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    const QString pdf = dir.filePath(QStringLiteral("cadenas.pdf"));
    host.start(kHost, {QStringLiteral("--server"), dir.filePath(QStringLiteral("demo.db")),
                       QStringLiteral("--init-demo"), QStringLiteral("--user"), QStringLiteral("ana"),
                       QStringLiteral("--report"), pdf});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");

    // Without a password for a server, it stops and says so instead of waiting at an unseen prompt.
    env.remove(QStringLiteral("WX_PASSWORD"));
    host.setProcessEnvironment(env);
    host.start(kHost, {QStringLiteral("--protocol"), QStringLiteral("postgresql"), QStringLiteral("--server"),
                       QStringLiteral("127.0.0.1:1"), QStringLiteral("--alias"), QStringLiteral("wendax"),
                       QStringLiteral("--user"), QStringLiteral("ana"), QStringLiteral("--report"), pdf});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(host.readAll().contains("WX_PASSWORD"));
}

} // namespace
