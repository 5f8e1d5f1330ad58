#include "FaultSteps.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using e2e::ModuleSession;
using namespace e2e_faults;

const QString kTyped = QStringLiteral("Cambio que no se graba");

QByteArray digest(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

int countOnFile(const QString& file, const QString& query, const QVariant& value = {}) {
    int n = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("readonly-check"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        q.prepare(query);
        if (value.isValid())
            q.addBindValue(value);
        if (q.exec() && q.next())
            n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("readonly-check"));
    return n;
}

/// The lines that the driver wrote, by kind ("message", "error", "screen", "usable", "again"). With
/// `whenRefused`, the driver keeps the refused change, and saves it again after that has run.
QMultiMap<QString, QString> runDriver(const QString& file, const std::function<void()>& whenRefused = {}) {
    const QString driver =
        qEnvironmentVariable("WX_BUILD_DIR") + QStringLiteral("/bin/e2e_faults_readonly_driver");
    QString program = driver;
    QStringList args{file};
    if (whenRefused)
        args << QStringLiteral("retry");
    if (geteuid() == 0) {
        // Root writes whatever the permissions say: the window runs as root without its capabilities,
        // which the permissions stop, and which can still reach the build wherever the checkout lives.
        program = QStringLiteral("setpriv");
        args = QStringList{QStringLiteral("--bounding-set=-all"), QStringLiteral("--"), driver} + args;
    }
    QProcess p;
    p.start(program, args);
    QByteArray output;
    if (whenRefused) {
        while (!output.contains("waiting: refused\n") && p.waitForReadyRead(60000))
            output += p.readAllStandardOutput();
        EXPECT_TRUE(output.contains("waiting: refused\n")) << output.toStdString();
        whenRefused();
        p.write("go\n");
        p.closeWriteChannel();
    }
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    output += p.readAllStandardOutput();
    QMultiMap<QString, QString> lines;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            lines.insert(line.left(colon), line.mid(colon + 2));
    }
    return lines;
}

// Said as the window opens, before anything is typed: in the title and in the status line.
void expectToldAtOpening(const QString& title, const QString& status) {
    EXPECT_TRUE(title.contains(QStringLiteral("solo lectura"))) << title.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("no se grabará ningún cambio"))) << status.toStdString();
}

void expectRefusal(const QStringList& said) {
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("solo lectura"))) << said.front().toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("Sus cambios se conservan")))
        << said.front().toStdString();
    // The database refused, not the module's own provider: the message must not blame it.
    EXPECT_FALSE(said.front().contains(QStringLiteral("proveedor"), Qt::CaseInsensitive))
        << said.front().toStdString();
}

// A copy of the seed database in `dir`, which stays writable (SQLite keeps its journal beside the
// file), in a file that the driver may only read.
QString readOnlyCopy(const QTemporaryDir& dir) {
    ModuleSession seed;
    const QString file = dir.filePath(QStringLiteral("wendax.db"));
    QSqlQuery copy(seed.db().sql());
    copy.prepare(QStringLiteral("VACUUM INTO ?"));
    copy.addBindValue(file);
    EXPECT_TRUE(copy.exec()) << copy.lastError().text().toStdString();
    EXPECT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    return file;
}

// The driver's user may write the file from now on.
void makeWritable(const QString& file) {
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

int savedTyped(const QString& file) {
    return countOnFile(file, QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE DES_CADE = ?"), kTyped);
}

// A file the user may read but not write.
void readOnlyFile() {
    QTemporaryDir dir;
    const QString file = readOnlyCopy(dir);
    const QByteArray before = digest(file);

    const QMultiMap<QString, QString> out = runDriver(file);
    EXPECT_TRUE(out.values(QStringLiteral("error")).isEmpty())
        << out.values(QStringLiteral("error")).join(QLatin1Char('\n')).toStdString();
    const QStringList opened = out.value(QStringLiteral("opened")).split(QStringLiteral(" | "));
    ASSERT_EQ(opened.size(), 2) << out.value(QStringLiteral("opened")).toStdString();
    expectToldAtOpening(opened[0], opened[1]);
    expectRefusal(out.values(QStringLiteral("message")));
    EXPECT_EQ(out.value(QStringLiteral("screen")), kTyped);
    // "usable: company chains": another company chosen, the change dropped, its chains read.
    const QStringList usable = out.value(QStringLiteral("usable")).split(QLatin1Char(' '));
    ASSERT_EQ(usable.size(), 2) << out.value(QStringLiteral("usable")).toStdString();
    EXPECT_NE(usable[0], QStringLiteral("1"));
    EXPECT_EQ(usable[1].toInt(),
              countOnFile(
                  file, QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE COD_CONS = -1 AND COD_EMPR = ?"),
                  usable[0].toInt()));
    EXPECT_EQ(digest(file), before);
    EXPECT_EQ(savedTyped(file), 0);
}

// A PostgreSQL database set read-only.
void readOnlyServer() {
    ModuleSession s;
    const QString name = s.db().session().alias;
    s.db().exec(QStringLiteral("ALTER DATABASE ") + name +
                QStringLiteral(" SET default_transaction_read_only = on"));
    const QMap<QString, int> before = rowCounts(s.db());
    s.load();
    expectToldAtOpening(s.window()->windowTitle(), s.child<QLabel>("LblMensaje")->text());
    auto* description = s.child<QLineEdit>("DBEdit2");
    description->setFocus();
    // F2 first: typing over a selection in browse mode loses the selection (reported apart).
    QTest::keyClick(description, Qt::Key_F2);
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    type(description, kTyped);
    pressSave(s);
    expectRefusal(s.messages().texts());
    EXPECT_EQ(description->text(), kTyped);
    // The status line does not pretend that nothing is pending.
    EXPECT_EQ(s.child<QLabel>("LblModo")->text(), QStringLiteral("Cambios sin grabar"));
    EXPECT_EQ(rowCounts(s.db()), before);
    QSqlQuery q(s.db().sql());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM NM_TIVAR WHERE DES_CADE = ?"));
    q.addBindValue(kTyped);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    s.messages().setAnswer(platform::MessageResult::No);
    s.db().exec(QStringLiteral("ALTER DATABASE ") + name +
                QStringLiteral(" RESET default_transaction_read_only"));
    EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(QLatin1Char('\n')).toStdString();
}

// The save is refused in Spanish, the typed text stays, the window keeps reading, and the database
// is as it was.
TEST(ReadOnlyDatabase, SaveIsRefusedAndNothingIsWritten) {
    if (testsupport::TestDatabase::backend() == QLatin1String("postgresql"))
        readOnlyServer();
    else
        readOnlyFile();
}

// A session that met a read-only file does not stay read-only: once the file may be written, the
// next save of the same window stores the change. The read-only connection opened again for it still
// refuses what is not a query.
TEST(ReadOnlyDatabase, SaveAfterTheFileBecameWritableSucceeds) {
    if (testsupport::TestDatabase::backend() == QLatin1String("postgresql"))
        GTEST_SKIP() << "a file of SQLite";
    QTemporaryDir dir;
    const QString file = readOnlyCopy(dir);
    const QMultiMap<QString, QString> out = runDriver(file, [&] { makeWritable(file); });
    EXPECT_TRUE(out.values(QStringLiteral("error")).isEmpty())
        << out.values(QStringLiteral("error")).join(QLatin1Char('\n')).toStdString();
    expectRefusal(out.values(QStringLiteral("message")));
    EXPECT_TRUE(out.values(QStringLiteral("again")).isEmpty())
        << out.values(QStringLiteral("again")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(savedTyped(file), 1);
    const QStringList guarded = out.values(QStringLiteral("guarded"));
    ASSERT_EQ(guarded.size(), 1);
    EXPECT_TRUE(guarded.front().contains(QLatin1String("solo ejecuta consultas")))
        << guarded.front().toStdString();
}

} // namespace
