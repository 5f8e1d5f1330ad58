// The chain report as the chain window and the host program run it: the window's commands and filter,
// and the batch export of wxhost.
#include "ReportFixture.h"

#include "data/TDtmNmTivar.h"
#include "db/DemoDatabase.h"
#include "host/ModuleLoader.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/Report.h"
#include "platform/runtime/Application.h"
#include "report/PrinterSetupDialog.h"
#include "report/ReportDataSet.h"
#include "report/TDtmReporte.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/session/SessionGlobals.h"
#include "window/TFrmNmTivar.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

/// The module loaded over the demo database, company 1 current, the session user allowed companies 1
/// and 2; the report's clock stopped so that runs compare alike.
class WindowReport : public ::testing::Test {
protected:
    // On PostgreSQL the module signs in as the session's own login, so the rights to companies 1
    // and 2 are inserted under that name. Elsewhere user() is CLERK1 and this constructor adds no
    // rights of its own.
    WindowReport() {
        QSqlDatabase sql = db.sql();
        demo::fillDemo(sql);
        if (db.isPostgres())
            for (int company : {1, 2})
                db.exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', %2)")
                            .arg(user())
                            .arg(company));
        // Set to CLERK1 whatever the login is, because the preview test looks for that name among
        // the report's texts on either database.
        gStCodiUsua = QStringLiteral("CLERK1");
        platform::application().setErrorHandler(
            [this](const std::exception& e) { errors.append(QString::fromUtf8(e.what())); });
    }
    // The module is unloaded while the error handler is still in place, so an error reported on
    // the way out still lands in `errors`. Both `errors` and `db` are members and outlive this
    // body; the handler captures `this` and has to be dropped before they go.
    ~WindowReport() override {
        ModuleLoader::unload();
        platform::application().setErrorHandler({});
    }

    // Loads the module for company 1 and hands back the window it created. A test that loads again
    // must take the new reference and read the Dtm globals afresh.
    TFrmNmTivar& load() {
        const testsupport::TestSession& s = db.session();
        platform::application().tag = 1;
        ModuleLoader::load({s.protocol, s.alias, s.server, user(), s.password, QStringLiteral("1"), {}, {}});
        // Has to follow the load, since it goes through the DtmReporte global, and is repeated on
        // each load.
        DtmReporte->frxReport1->setRunDateTime(QDateTime(QDate(2024, 3, 5), QTime(15, 7)));
        return *FrmNmTivar;
    }
    QString user() const { return db.isPostgres() ? db.session().user : QStringLiteral("CLERK1"); }

    /// Every stored chain row, to tell whether anything reached the database.
    QStringList storedRows() const {
        // Reads through the test's own query rather than the window's data sets, so an edit that
        // is only pending there does not show up. The order by key makes two readings comparable
        // as plain lists.
        QSqlQuery q(db.sql());
        q.exec(QStringLiteral("SELECT COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, DES_CADE, EJE_CUTA, "
                              "ACT_ESTA FROM NM_TIVAR ORDER BY COD_EMPR, COD_CADE, COD_CONS"));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            // The 8 is the number of columns in the SELECT above; a column added there needs this
            // bound raised too. A null comes out as an empty text.
            for (int i = 0; i < 8; ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        }
        return rows;
    }

    testsupport::TestDatabase db;
    QStringList errors;
};

TEST_F(WindowReport, TheFourCommandsGiveTheSamePreviewAndNoneOfThemPrints) {
    TFrmNmTivar& w = load();
    w.show();
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // Anything sent to this printer would end up as a file in the temporary directory, which lets
    // the loop below detect printing by the file's existence.
    DtmReporte->PrinterSetupDialog1->printer().setOutputFileName(printed);
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"spbPreview", [&] { QTest::mouseClick(w.spbPreview, Qt::LeftButton); }},
        {"spbReporte", [&] { QTest::mouseClick(w.spbReporte, Qt::LeftButton); }},
        {"Imprimir3", [&] { w.Imprimir3->trigger(); }},
        {"Imprimir1", [&] { w.Imprimir1->trigger(); }},
    };
    QStringList first;
    for (const auto& [name, run] : commands) {
        // A stale description is planted before each command. The title must appear and this text
        // must not, so every command has to set the description itself instead of relying on what
        // an earlier run left.
        DtmReporte->FstDescReporte = QStringLiteral("de antes");
        const std::optional<report::PreparedReport> shown = capturePreview(run);
        ASSERT_TRUE(shown.has_value()) << name;
        const QStringList shownTexts = texts(*shown);
        EXPECT_TRUE(shownTexts.contains(u"Nómina - Reporte Cadena de Traslados ")) << name;
        EXPECT_FALSE(shownTexts.contains(u"de antes")) << name;
        EXPECT_TRUE(shownTexts.contains(u"WNmTivar")) << name;
        EXPECT_TRUE(shownTexts.contains(u"CLERK1")) << name;
        // The first command's texts become the reference, so its own comparison is trivially true
        // and the three later commands are the ones measured against it. This depends on the
        // stopped clock, as a printed time could otherwise differ between runs.
        if (first.isEmpty())
            first = shownTexts;
        EXPECT_EQ(shownTexts, first) << name;
        EXPECT_FALSE(QFileInfo::exists(printed)) << name << " printed";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

TEST_F(WindowReport, ListsOnlyTheChainsTheWindowsFilterLetsThrough) {
    TFrmNmTivar& w = load();
    const int all = DtmNmTivar->QryNmTivar->recordCount();
    ASSERT_GE(all, 3);
    DtmNmTivar->QryNmTivar->first();
    // The values are copied out while their row is current: the fields follow the data set, so
    // after next() the same field gives the second chain's description, which is the one the
    // filter must remove.
    const QString kept = DtmNmTivar->QryNmTivarDES_CADE->asString();
    const int keptNumber = DtmNmTivar->QryNmTivarCOD_CADE->asInteger();
    DtmNmTivar->QryNmTivar->next();
    const QString dropped = DtmNmTivar->QryNmTivarDES_CADE->asString();
    // The filter must leave exactly one chain. Had it left more, the missing description checked
    // below would say nothing about the report following the filter.
    w.DBQbe1->Kquery(QStringLiteral(" WHERE COD_CADE = %1").arg(keptNumber));
    ASSERT_EQ(DtmNmTivar->QryNmTivar->recordCount(), 1);

    const std::optional<report::PreparedReport> shown = capturePreview([&] { w.GenerarReporte(&w); });
    ASSERT_TRUE(shown.has_value());
    const QStringList shownTexts = texts(*shown);
    EXPECT_TRUE(shownTexts.contains(kept));
    EXPECT_FALSE(shownTexts.contains(dropped));
    QVariant count;
    // The record count is asked of the report's own value handler after the run. It must be 1, the
    // filtered count, and not `all`, which is at least 3.
    DtmReporte->frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

// The report lists what the clerk sees, unsaved changes included, and neither moves nor saves the list.
TEST_F(WindowReport, ShowsPendingChangesAsTheyStandAndLeavesThemPendingAndTheDatabaseAsItWas) {
    const QString unsavedDescription = QStringLiteral("Descripción sin guardar");
    const QString newChain = QStringLiteral("Cadena nueva sin guardar");
    // An employee of company 1 whom no stored line names.
    const QVariant freeEmployee = db.scalar(QStringLiteral(
        "SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1 AND APE_EMPL NOT IN (SELECT B.APE_EMPL FROM "
        "BI_EMPLE B JOIN NM_TIVAR T ON T.COD_EMPR = B.COD_EMPR AND T.COD_EMPL = B.COD_EMPL WHERE T.COD_EMPR "
        "= 1)"));
    // MIN over no rows gives null, which would mean the demo data has no such employee left to
    // use.
    ASSERT_FALSE(freeEmployee.isNull());
    // The line's names as the report prints them: surname, then name.
    const QString freeNames =
        db.scalar(QStringLiteral("SELECT APE_EMPL || ' ' || NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND "
                                 "COD_EMPL = %1")
                      .arg(freeEmployee.toLongLong()))
            .toString();
    // The table is built before any module is loaded. That works because the lambdas look up the
    // DtmNmTivar global only when called, which the loop does after load().
    const struct {
        const char* name;
        std::function<platform::DataSet&()> change; // returns the data set left pending
        QString shown;
    } cases[] = {
        {"header edited",
         [&]() -> platform::DataSet& {
             EXPECT_TRUE(DtmNmTivar->QryNmTivar->locate(QStringLiteral("COD_CADE"), 2));
             DtmNmTivar->QryNmTivar->edit();
             DtmNmTivar->QryNmTivarDES_CADE->setAsString(unsavedDescription);
             return *DtmNmTivar->QryNmTivar;
         },
         unsavedDescription},
        {"chain being inserted",
         [&]() -> platform::DataSet& {
             DtmNmTivar->QryNmTivar->append();
             DtmNmTivar->QryNmTivarDES_CADE->setAsString(newChain);
             return *DtmNmTivar->QryNmTivar;
         },
         newChain},
        {"line edited",
         [&]() -> platform::DataSet& {
             // Moving to chain 1 makes its lines the current detail. Only the employee code is
             // changed, while the text expected in the report is the employee's names, so the
             // report has to look them up from the unsaved code. The detail set is returned
             // because it is the one left in edit.
             EXPECT_TRUE(DtmNmTivar->QryNmTivar->locate(QStringLiteral("COD_CADE"), 1));
             DtmNmTivar->QryDetNmTivar->edit();
             DtmNmTivar->QryDetNmTivarCOD_EMPL->setAsFloat(freeEmployee.toDouble());
             return *DtmNmTivar->QryDetNmTivar;
         },
         freeNames},
    };
    for (const auto& c : cases) {
        TFrmNmTivar& w = load();
        w.show();
        const QStringList stored = storedRows();
        platform::DataSet& pending = c.change();
        // State, position and count are taken after the change and before the report, so they
        // describe the pending situation the report must leave untouched.
        const platform::DataSetState state = pending.state();
        const int headerPlace = DtmNmTivar->QryNmTivar->recNo();
        const int listed = ReportDataSet::shownCount(*DtmNmTivar->QryNmTivar);

        // The list and the line grid hear nothing while the report runs: no row moved, nothing redrawn.
        int notices = 0;
        // Serves as the context of the connections. Being declared after `notices`, it is
        // destroyed first and takes the connections with it, so no signal can reach a counter that
        // is gone. Connecting only now also keeps the change's own signals out of the count.
        QObject listener;
        for (platform::DataSource* source : {w.dtsFrm, DtmNmTivar->DtsDetNmTivar}) {
            QObject::connect(source, &platform::DataSource::dataSetChanged, &listener, [&] { ++notices; });
            QObject::connect(source, &platform::DataSource::stateChanged, &listener, [&] { ++notices; });
        }
        const std::optional<report::PreparedReport> shown =
            capturePreview([&] { QTest::mouseClick(w.spbPreview, Qt::LeftButton); });
        // Checked before the cancel() further down, whose own signals may be counted too.
        EXPECT_EQ(notices, 0) << c.name;
        ASSERT_TRUE(shown.has_value()) << c.name;
        const QStringList shownTexts = texts(*shown);
        EXPECT_TRUE(shownTexts.contains(c.shown)) << c.name << ": " << shownTexts.join(u'|').toStdString();
        // The count printed at the end is that of the chains listed, the one being inserted included.
        QVariant count;
        DtmReporte->frxReport1GetValue(QStringLiteral("NumeroRegistros"), count);
        EXPECT_EQ(count.toInt(), listed) << c.name;

        // Compared while the change is still pending, and again after the cancel, so that neither
        // the report nor the cancel can have written a row unnoticed.
        EXPECT_EQ(storedRows(), stored) << c.name;
        EXPECT_EQ(pending.state(), state) << c.name;
        EXPECT_EQ(DtmNmTivar->QryNmTivar->recNo(), headerPlace) << c.name;
        pending.cancel();
        EXPECT_EQ(pending.state(), platform::DataSetState::Browse) << c.name;
        // Only the inserted chain disappears on cancel. With 3 stored chains, for example, 4 are
        // listed during the insert and 3 afterwards; in the two edit cases the count stays the
        // same.
        EXPECT_EQ(ReportDataSet::shownCount(*DtmNmTivar->QryNmTivar), listed - (c.shown == newChain ? 1 : 0))
            << c.name;
        EXPECT_EQ(storedRows(), stored) << c.name;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

// wxhost --report writes the company's chain report with the same template, as PDF or spreadsheet.
// A batch report names its company: for a login without it the window falls back to the login's first
// company, and the file would hold that company's chains under the name asked for.
TEST_F(WindowReport, ABatchReportOfACompanyTheLoginLacksIsRefusedNotWrittenForAnother) {
    // Removes company 3 from every login, so whichever one user() returns is without it.
    db.exec(QStringLiteral("DELETE FROM GN_UEMPR WHERE COD_EMPR = 3"));
    const testsupport::TestSession& s = db.session();
    // Loaded directly because load() always asks for company 1.
    ModuleLoader::load({s.protocol, s.alias, s.server, user(), s.password, QStringLiteral("3"), {}, {}});
    // The window must have landed on another company; otherwise the export below would have
    // nothing to refuse.
    ASSERT_NE(platform::application().tag, 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empresa3.pdf"));

    const QString error = DtmReporte->exportChainReport(pdf);

    EXPECT_TRUE(error.contains(QStringLiteral("no tiene asignada la empresa 3"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// The company asked for is a number, however the host wrote it: "01" is company 1, which the window
// opened, and its report is written.
TEST_F(WindowReport, ABatchReportOfACompanyWrittenWithALeadingZeroIsThatCompanys) {
    const testsupport::TestSession& s = db.session();
    ModuleLoader::load({s.protocol, s.alias, s.server, user(), s.password, QStringLiteral("01"), {}, {}});
    ASSERT_EQ(platform::application().tag, 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empresa1.pdf"));

    // exportChainReport returns the error text, so an empty string means success.
    EXPECT_EQ(DtmReporte->exportChainReport(pdf), QString());
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

TEST_F(WindowReport, HostProgramWritesTheChainReportToPdfOrSpreadsheet) {
    const QString host = qEnvironmentVariable("WX_BUILD_DIR") + QStringLiteral("/bin/wxhost");
    const testsupport::TestSession& s = db.session();
    QTemporaryDir dir;
    // Runs the real program in its own process and returns its exit code, with its error output on
    // request. The password travels in the environment and not among the arguments. A run that
    // takes over 60 seconds fails the expectation.
    auto runHost = [&](const QString& file, QString* errorText = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WX_PASSWORD"), s.password);
        process.setProcessEnvironment(env);
        process.start(host,
                      {QStringLiteral("--protocol"), s.protocol, QStringLiteral("--server"), s.server,
                       QStringLiteral("--alias"), s.alias, QStringLiteral("--user"), user(),
                       QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--report"), file});
        EXPECT_TRUE(process.waitForFinished(60000));
        if (errorText != nullptr)
            *errorText = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    };
    const QString pdf = dir.filePath(QStringLiteral("cadenas.pdf"));
    ASSERT_EQ(runHost(pdf), 0);
    const QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Only fixed headings and the company name are looked for, because the host's clock is not
    // stopped here as load() does for the other tests.
    for (const char* expected : {"Nómina - Reporte Cadena de Traslados", "Número de Registros:",
                                 "Orvane Works", "Cadena", "Descripción", "Ejecutado", "Orden", "Contrato"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    const QString xlsx = dir.filePath(QStringLiteral("cadenas.xlsx"));
    ASSERT_EQ(runHost(xlsx), 0);
    QFile sheet(xlsx);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, and those begin with the letters PK. This tells a real
    // spreadsheet from a PDF written under the wrong ending.
    EXPECT_EQ(sheet.read(2), QByteArray("PK"));

    QString error;
    // The file's ending is all that differs from the runs above, so it alone must bring exit code
    // 4 and a message naming the two accepted formats.
    EXPECT_EQ(runHost(dir.filePath(QStringLiteral("cadenas.txt")), &error), 4); // the export failed
    EXPECT_TRUE(error.contains(u"pdf o xlsx")) << error.toStdString();
}

} // namespace
