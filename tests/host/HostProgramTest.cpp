/*
 * Runs the host program as a separate process and judges it from outside, by its exit status, its
 * two output streams and the files it leaves. Most runs go through runHost, which builds a
 * controlled environment and packs the result into a HostRun; a few tests drive QProcess
 * themselves. The DemoReport fixture first lets the host create a demo database in a temporary
 * directory, and its tests then run against that file. The expected statuses tell failures apart:
 * 1 for a missing password, 2 for a bad command line, 3 for a refusal at the database and 4 for a
 * failed export.
 */
#include "platform/runtime/VersionInfo.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// WX_HOST_PROGRAM has to be defined as a string literal, since QStringLiteral accepts nothing
// else. The same path is used to start the program and to read its version block.
const QString kHost = QStringLiteral(WX_HOST_PROGRAM);

struct HostRun {
    // Stays -1 when the host did not start, did not finish in time or crashed. No test expects -1,
    // so such a run fails every status check.
    int status = -1;
    QString out;
    QString err;
};

// The host as a person runs it over ssh: no display, no platform chosen by hand.
HostRun runHost(const QStringList& arguments, bool offscreen = false, const QString& password = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Clears what the tester's own shell may have set. WX_PASSWORD goes too, so that the host sees
    // a password only when the caller passed one.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WX_PASSWORD"})
        env.remove(QString::fromLatin1(name));
    // An empty password leaves the variable unset, which is not the same as setting it to an empty
    // text.
    if (!password.isEmpty())
        env.insert(QStringLiteral("WX_PASSWORD"), password);
    if (offscreen)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(kHost, arguments);
    // A false result covers a program that could not be started as well as one still running after
    // 60 seconds. The caller then gets the default HostRun, with status -1 and empty texts.
    if (!host.waitForFinished(60000))
        return {};
    // The exit code means something only after a normal exit, so a crash is turned into -1 here.
    return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
            QString::fromUtf8(host.readAllStandardOutput()), QString::fromUtf8(host.readAllStandardError())};
}

// Needs the pdfinfo tool on the PATH. If it cannot be started the result is empty, so the callers'
// searches for a line fail instead of passing unnoticed.
QString pdfInfo(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    return QString::fromUtf8(info.readAllStandardOutput());
}

/// A demo database that the login "ana" was given every company of.
class DemoReport : public ::testing::Test {
protected:
    void SetUp() override {
        // One run both creates the database and writes a first report. That report is called
        // made.pdf, a name no test uses, so it cannot satisfy or upset a later check on whether a
        // file exists. A failed assertion here keeps the test body from running.
        const HostRun made =
            runHost({QStringLiteral("--server"), db(), QStringLiteral("--init-demo"),
                     QStringLiteral("--user"), QStringLiteral("ana"), QStringLiteral("--company"),
                     QStringLiteral("1"), QStringLiteral("--report"), file("made.pdf")});
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
    }
    QString db() const { return dir_.filePath(QStringLiteral("demo.db")); }
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // The file as the desktop entry passes it: the one argument that is no option.
    HostRun report(const QString& user, const QString& company, const QString& out) const {
        return runHost({QStringLiteral("--user"), user, QStringLiteral("--company"), company,
                        QStringLiteral("--report"), out, db()});
    }

private:
    // GoogleTest builds a new fixture for each test, so each one gets its own directory and a
    // fresh demo.db, both deleted when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST(HostProgram, CarriesItsFileDescriptionForTheFirstTranslation) {
    // The size has to be asked first: it dimensions the buffer for the next call, and 0 would mean
    // there is no version data to read.
    const std::uint32_t size = platform::getFileVersionInfoSize(kHost, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(platform::getFileVersionInfo(kHost, 0, size, block.data()));
    void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(
        platform::verQueryValue(block.data(), QStringLiteral("\\VarFileInfo\\Translation"), &value, &length));
    std::uint32_t translation = 0;
    // Copied bytewise because value is an untyped pointer, with no promise that it is aligned for
    // a 32-bit read.
    std::memcpy(&translation, value, sizeof translation);
    // The low word is 0x0409 and the high word 0x04E4. The path of the next query writes the low
    // word first, which gives the block name 040904E4.
    EXPECT_EQ(translation, 0x04E40409u);
    ASSERT_TRUE(platform::verQueryValue(
        block.data(), QStringLiteral("\\StringFileInfo\\040904E4\\FileDescription"), &value, &length));
    // Without a length argument fromUtf16 reads up to the terminating zero, so length is not
    // needed here.
    EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t*>(value)),
              QStringLiteral("GESTION Y ADMON. DE REC. HUMANOS"));
}

TEST(HostProgram, RefusesAPasswordOnTheCommandLine) {
    QProcess host;
    host.start(kHost, {QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--password"),
                       QStringLiteral("secreto")});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 2);
    // The refusal has to name the variable that does carry the password, the same one runHost
    // sets.
    EXPECT_TRUE(host.readAllStandardError().contains("WX_PASSWORD"));
}

// Help and version are answered anywhere: over ssh there is no display to open.
TEST(HostProgram, AnswersHelpAndVersionWithoutADisplay) {
    const HostRun help = runHost({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Uso: wxhost"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("3 si la base de datos rechazó")));
    const HostRun version = runHost({QStringLiteral("-v")});
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    // Compares the whole output, so one extra line on standard output would fail the test.
    // WX_VERSION must be a string literal, because it is joined with its neighbours at compile
    // time.
    EXPECT_EQ(version.out, QStringLiteral("wxhost " WX_VERSION "\n"));
}

TEST(HostProgram, RefusesABadCommandLineInSpanishWithItsOwnStatus) {
    // Each row pairs a command line with a piece of the expected message. The company code is
    // tried three ways: "abc" is no number, 99999999999 does not fit in 32 bits, and 40000 fits
    // there but lies above the limit of 32767. The last row shows that a user of one blank counts
    // as missing.
    const struct {
        QStringList arguments;
        const char* said;
    } cases[] = {
        {{QStringLiteral("--bogus")}, "opción desconocida: bogus"},
        {{QStringLiteral("--server")}, "falta el valor de --server"},
        {{QStringLiteral("a.db"), QStringLiteral("b.db")}, "sobran argumentos"},
        {{QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--company"),
          QStringLiteral("abc")},
         "--company: el código de empresa es un número entero de 1 a 32767"},
        {{QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--company"),
          QStringLiteral("99999999999")},
         "--company: el código de empresa es un número entero de 1 a 32767"},
        {{QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--company"),
          QStringLiteral("40000")},
         "--company: el código de empresa es un número entero de 1 a 32767"},
        {{QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--report"),
          QStringLiteral("x.pdf")},
         "--report necesita --company"},
        {{QStringLiteral("--protocol"), QStringLiteral("postgresql"), QStringLiteral("--server"),
          QStringLiteral("127.0.0.1:1"), QStringLiteral("--user"), QStringLiteral("ana")},
         "--alias: falta el nombre de la base de datos de PostgreSQL"},
        {{QStringLiteral("--protocol"), QStringLiteral("oracle"), QStringLiteral("--server"),
          QStringLiteral("x")},
         "--protocol: el motor es sqlite o postgresql"},
        {{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--report"),
          QStringLiteral("x.pdf")},
         "--server: falta el archivo"},
        {{QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--company"),
          QStringLiteral("1")},
         "--user: falta el código del usuario"},
        {{QStringLiteral("--server"), QStringLiteral("x.db"), QStringLiteral("--user"), QStringLiteral(" ")},
         "--user: falta el código del usuario"},
    };
    for (const auto& c : cases) {
        const HostRun run = runHost(c.arguments);
        EXPECT_EQ(run.status, 2) << c.said;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.said))) << run.err.toStdString();
    }
}

// A server nobody answers at is told in Spanish, with libpq's own words only as the details.
TEST(HostProgram, AServerThatRefusesTheConnectionIsToldInSpanishWithTheEnginesWordsAsDetails) {
    QTemporaryDir dir;
    // Relies on nothing listening at port 1 of the local machine, so that the connection is
    // refused at once. The alias, user and password are all given, which lets the run get past the
    // command line checks and reach the connection.
    const HostRun run =
        runHost({QStringLiteral("--protocol"), QStringLiteral("postgresql"), QStringLiteral("--server"),
                 QStringLiteral("127.0.0.1:1"), QStringLiteral("--alias"), QStringLiteral("wendax"),
                 QStringLiteral("--user"), QStringLiteral("ana"), QStringLiteral("--company"),
                 QStringLiteral("1"), QStringLiteral("--report"), dir.filePath(QStringLiteral("x.pdf"))},
                false, QStringLiteral("secreta"));
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    // Cuts out the one line meant for people. From "note\nwxhost: No se pudo\nDetalles: x" it
    // keeps "wxhost: No se pudo". If the prefix is absent, indexOf gives -1 and mid returns the
    // whole text, so the startsWith check fails.
    const QString said = run.err.mid(run.err.indexOf(QStringLiteral("wxhost: "))).section(u'\n', 0, 0);
    EXPECT_TRUE(
        said.startsWith(QStringLiteral("wxhost: No se pudo conectar con el servidor de la base de datos")))
        << run.err.toStdString();
    // The address may appear among the details but not in the sentence for people.
    EXPECT_FALSE(said.contains(QStringLiteral("127.0.0.1"))) << run.err.toStdString();
    const QString details = run.err.mid(run.err.indexOf(QStringLiteral("\nDetalles: ")));
    EXPECT_TRUE(details.contains(QStringLiteral("127.0.0.1"))) << run.err.toStdString();
    // Searches all of standard error, details included, for the password that was passed in the
    // environment.
    EXPECT_FALSE(run.err.contains(QStringLiteral("secreta")));
}

// A report of a company the login was not given writes nothing and says so; a report that cannot be
// written has a status of its own.
TEST_F(DemoReport, RefusesACompanyTheLoginWasNotGivenAndAnExportThatFails) {
    // The first two rows fail on access, one login lacking that company and the other having none,
    // and end with 3. The last two use a valid login and company and fail only on the output, with
    // 4: an extension that is not supported, and a directory that does not exist.
    const struct {
        const char* user;
        const char* company;
        const char* out;
        int status;
        const char* said;
    } cases[] = {
        {"ana", "99", "otra.pdf", 3, "El usuario «ana» no tiene asignada la empresa 99"},
        {"pedro", "1", "pedro.pdf", 3, "El usuario «pedro» no tiene empresas asignadas"},
        {"ana", "1", "cadenas.txt", 4, "Formato de reporte no admitido"},
        {"ana", "1", "no-existe/cadenas.pdf", 4, "No se pudo escribir"},
    };
    for (const auto& c : cases) {
        const QString out = file(c.out);
        const HostRun run = report(QString::fromLatin1(c.user), QString::fromLatin1(c.company), out);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        // The sentence for people first; what the system said, where there is any, as the details.
        const QString said = run.err.mid(run.err.indexOf(QStringLiteral("wxhost: "))).section(u'\n', 0, 0);
        EXPECT_TRUE(said.startsWith(QStringLiteral("wxhost: ") + QString::fromUtf8(c.said)))
            << run.err.toStdString();
        // Holds for every row: neither a refusal nor a failed export may leave a file behind.
        EXPECT_FALSE(QFile::exists(out)) << c.out;
    }
}

// A batch report prints nothing about the window it never shows, and the PDF says what it is.
TEST_F(DemoReport, WritesThePdfWithItsTitleAndPrintsNothing) {
    const HostRun run = report(QStringLiteral("ana"), QStringLiteral("1"), file("cadenas.pdf"));
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.err.contains(QStringLiteral("setParent"))) << run.err.toStdString();
    // pdfinfo pads its labels with a varying number of blanks, hence the " +" in the patterns. The
    // closing "\n" ties each match to the end of the line, so a longer title or author would not
    // match.
    const QString info = pdfInfo(file("cadenas.pdf"));
    for (const char* line : {"Title: +Nómina - Reporte Cadena de Traslados\n", "Author: +FastReport\n",
                             "Subject: +FastReport PDF export\n"})
        EXPECT_TRUE(info.contains(QRegularExpression(QString::fromUtf8(line)))) << line << info.toStdString();
}

// The window opens on a company the login was given, and says which when the one asked for is not.
TEST_F(DemoReport, OpensTheWindowOnAGivenCompanyWhenTheAskedOneIsNot) {
    const QString png = file("ventana.png");
    // Runs with the offscreen platform, because a window is needed here and runHost has removed
    // the displays. Company 99 ends a report with status 3, but for the window it only leads to a
    // notice, a fallback to company 1 and status 0.
    const HostRun run =
        runHost({QStringLiteral("--server"), db(), QStringLiteral("--user"), QStringLiteral("ana"),
                 QStringLiteral("--company"), QStringLiteral("99"), QStringLiteral("--screenshot"), png},
                true);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("no tiene asignada la empresa 99: la ventana se abrió en la empresa 1")))
        << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(png));
}

// Another program's SQLite file, or a file that is no database, is refused before anything in it
// changes: it keeps its journal, and the message says what the file needs.
TEST(HostProgram, RefusesAFileThatIsNotAChainDatabaseWithoutChangingIt) {
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("agenda.sqlite"));
    {
        // The connection has a name of its own, and the handle lives in an inner scope:
        // removeDatabase must not run while a QSqlDatabase or a query still uses the connection.
        // Closing it also completes the file before its bytes are read.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE contactos (nombre TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QString text = dir.filePath(QStringLiteral("notas.db"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // SQLite takes an empty file for a new database, so this one needs content. The line has
        // 39 bytes, and 40 copies make 1560, well beyond SQLite's 100-byte header.
        file.write(QByteArray("Estas son notas, no una base de datos.\n").repeated(40));
    }
    // The lambda closes the file before the host opens it. A failed read gives an empty array,
    // which cannot equal the later content of a file that holds a table.
    const QByteArray before = [&] {
        QFile file(foreign);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    const struct {
        QString file;
        const char* said;
    } cases[] = {
        {foreign, "no es una base de datos de cadenas de traslados: le faltan las tablas GN_EMPRE"},
        {text, "no es una base de datos SQLite"},
    };
    for (const auto& c : cases) {
        const HostRun run =
            runHost({QStringLiteral("--server"), c.file, QStringLiteral("--user"), QStringLiteral("ADMIN"),
                     QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--report"),
                     dir.filePath(QStringLiteral("x.pdf"))});
        EXPECT_EQ(run.status, 3);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.said))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("El archivo no se cambió."))) << run.err.toStdString();
    }
    QFile after(foreign);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // SQLite notes write-ahead logging in the file header, so even a mere switch of the journal
    // mode would show up in this comparison of bytes.
    EXPECT_EQ(after.readAll(), before);
    EXPECT_FALSE(QFile::exists(foreign + QStringLiteral("-wal")));
}

// A batch report runs where there is no display and no platform chosen by hand.
TEST(HostProgram, WritesTheReportWithoutADisplay) {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    QProcess host;
    host.setProcessEnvironment(env);
    // With both streams merged, readAll finds a message whichever stream the host wrote it to.
    host.setProcessChannelMode(QProcess::MergedChannels);
    const QString pdf = dir.filePath(QStringLiteral("cadenas.pdf"));
    host.start(kHost, {QStringLiteral("--server"), dir.filePath(QStringLiteral("demo.db")),
                       QStringLiteral("--init-demo"), QStringLiteral("--user"), QStringLiteral("ana"),
                       QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--report"), pdf});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first five bytes are the signature of a PDF, so an empty or unrelated file does not
    // pass.
    EXPECT_TRUE(file.read(5) == "%PDF-");

    // Without a password for a server, it stops and says so instead of waiting at an unseen prompt.
    env.remove(QStringLiteral("WX_PASSWORD"));
    // The process holds its own copy of the environment, so removing the variable from env has no
    // effect until it is set again. The finished QProcess can then be started a second time.
    host.setProcessEnvironment(env);
    host.start(kHost, {QStringLiteral("--protocol"), QStringLiteral("postgresql"), QStringLiteral("--server"),
                       QStringLiteral("127.0.0.1:1"), QStringLiteral("--alias"), QStringLiteral("wendax"),
                       QStringLiteral("--user"), QStringLiteral("ana"), QStringLiteral("--company"),
                       QStringLiteral("1"), QStringLiteral("--report"), pdf});
    // A host waiting for input would run into this limit and fail here.
    ASSERT_TRUE(host.waitForFinished(60000));
    // The command line itself is complete, so the status is 1 for the missing password and not the
    // 2 of a bad command line.
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(host.readAll().contains("WX_PASSWORD"));
}

} // namespace
