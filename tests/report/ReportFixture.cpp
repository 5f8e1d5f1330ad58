/*
 * Sets up a seeded database with the data and report modules linked to it, and turns a report run
 * into pages and texts that tests can compare. The constructor seeds, connects and links in that
 * order, then sets the process-wide company, user and date format, which the destructor restores.
 * A test opens the list with openChains() and calls previewReport(). That runs the report inside
 * capturePreview(), where a timer watches for the modal preview, copies its pages and closes it so
 * that the run can return. The pages can then be searched directly or exported to PDF and read
 * back.
 */
#include "ReportFixture.h"

#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/render/PdfExporter.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/FormatSettings.h"
#include "report/ReportPdfExport.h"
#include "suite/session/SessionGlobals.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

const QString ReportFixture::kLongDescription =
    QStringLiteral("TRASLADO DEL PERSONAL ADMINISTRATIVO Y OPERATIVO DESDE LA SEDE PRINCIPAL HACIA LA "
                   "NUEVA PLANTA SUR");

ReportFixture::ReportFixture() {
    seed();
    const testsupport::TestSession& s = db.session();
    links.open(SessionValues{s.protocol, s.server, s.alias, s.user, s.password});
    links.link(data, rep);
    // These values are global and outlive the fixture, so without restoring them one test would
    // change the next.
    savedTag_ = platform::application().tag;
    savedUser_ = gStCodiUsua;
    savedDateFormat_ = platform::formatSettings().shortDateFormat;
    platform::application().tag = 12;
    gStCodiUsua = QStringLiteral("CLERK1");
    platform::formatSettings().shortDateFormat = QStringLiteral("dd/MM/yyyy");
}

ReportFixture::~ReportFixture() {
    platform::application().tag = savedTag_;
    gStCodiUsua = savedUser_;
    platform::formatSettings().shortDateFormat = savedDateFormat_;
}

void ReportFixture::seed() {
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    QSqlQuery company(db.sql());
    company.prepare(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO) "
                                   "VALUES (?, ?, ?, ?, ?)"));
    // The values follow the column order of the INSERT, since they are bound by position. Company
    // 13's logo is a null of byte array type, not an empty image.
    const QVariantList rows[] = {
        {12, QStringLiteral("  Empresa Doce  "), QStringLiteral("900.123.456-7"), 57, png},
        {13, QStringLiteral("Compañía Trece"), QStringLiteral("20100070970"), 6,
         QVariant(QMetaType(QMetaType::QByteArray))}};
    for (const QVariantList& row : rows) {
        for (const QVariant& value : row)
            company.addBindValue(value);
        // ASSERT_TRUE leaves the function with a plain return, which a constructor does not allow;
        // this is why seeding is a void method of its own.
        ASSERT_TRUE(company.exec());
    }
    db.exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (12, 345, 'ANA', 'PEREZ')");
    db.exec(
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (12, 346, 'LUIS', 'GOMEZ')");
    db.exec(
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (12, 347, 'MARTA', 'RUIZ')");
    // COD_CONS -1 marks a chain's header row, and its lines count from 0. Chain 1 is stored as 2,
    // -1, 0, 1 on purpose.
    const QString chains[] = {
        QStringLiteral("(12, 1, 2, 347, '0047', 'Traslado bodega norte', 'N')"),
        QStringLiteral("(12, 1, -1, -1, '-1', 'Traslado bodega norte', 'N')"),
        QStringLiteral("(12, 1, 0, 345, '0042', 'Traslado bodega norte', 'N')"),
        QStringLiteral("(12, 1, 1, 346, '0044', 'Traslado bodega norte', 'N')"),
        QStringLiteral("(12, 2, -1, -1, '-1', 'Cadena sin líneas', 'S')"),
        QStringLiteral("(12, 3, -1, -1, '-1', '%1', 'N')").arg(kLongDescription),
        QStringLiteral("(12, 3, 0, 346, '0044', '%1', 'N')").arg(kLongDescription),
    };
    for (const QString& row : chains)
        db.exec(QStringLiteral("INSERT INTO NM_TIVAR (COD_EMPR, COD_CADE, COD_CONS, COD_EMPL, NRO_CONT, "
                               "DES_CADE, EJE_CUTA) VALUES ") +
                row);
}

// The condition is joined with AND, so one that contains OR needs its own parentheses.
void ReportFixture::openChains(const QString& condition) {
    data.QryNmTivar->close();
    QString sql = QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = 12");
    if (!condition.isEmpty())
        sql += QStringLiteral(" AND ") + condition;
    // The sort puts each header (-1) ahead of its lines.
    data.QryNmTivar->setCommandText(sql + QStringLiteral(" ORDER BY COD_CADE, COD_CONS"));
    data.QryNmTivar->open();
}

std::optional<report::PreparedReport> capturePreview(const std::function<void()>& run) {
    std::optional<report::PreparedReport> shown;
    // Owns the timer, so no tick can reach the local variables after this function has returned.
    QObject context;
    auto* timer = new QTimer(&context);
    QElapsedTimer clock;
    clock.start();
    // After 30 s every modal window is closed, so that a missing preview fails instead of hanging.
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        // The cast gives null when no window or some other modal window is active; a preview still
        // preparing is left for a later tick.
        auto* preview = qobject_cast<report::PreviewWindow*>(QApplication::activeModalWidget());
        if (preview != nullptr && !preview->isPreparing()) {
            timer->stop();
            // The pages are copied before reject() closes the window and lets run() return.
            shown = preview->report();
            preview->reject();
        } else if (clock.elapsed() > 30000) {
            timer->stop();
            // Closing one modal window can bring up another beneath it, hence the loop.
            while (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    // The ticks arrive through the event loop that the modal preview runs inside run(). If nothing
    // opens one, the result stays empty.
    timer->start(20);
    run();
    return shown;
}

report::PreparedReport ReportFixture::previewReport(report::Report* reportToRun) {
    const std::optional<report::PreparedReport> shown = capturePreview([&] {
        rep.IniciarReporte(reportToRun != nullptr ? reportToRun : rep.frxReport1, QStringLiteral("WNmTivar"),
                           &dts, QStringLiteral("P"));
    });
    EXPECT_TRUE(shown.has_value()) << "no preview opened";
    // An empty report lets the test go on after the failure without reading an absent value.
    return shown.value_or(report::PreparedReport{});
}

bool ReportFixture::previewOpened(const std::function<void()>& run) {
    return capturePreview(run).has_value();
}

// A negative page takes all pages; one past the end gives an empty list.
QStringList texts(const report::PreparedReport& prepared, int page) {
    QStringList result;
    for (int i = 0; i < int(prepared.pages.size()); ++i)
        if (page < 0 || page == i)
            for (const report::TextItem& text : prepared.pages[i].texts)
                result.append(text.text);
    return result;
}

// The pointer leads into `prepared` and is valid only as long as that report.
const report::TextItem* ReportFixture::item(const report::PreparedReport& prepared, const QString& text) {
    for (const report::PreparedPage& page : prepared.pages)
        for (const report::TextItem& candidate : page.texts)
            if (candidate.text == text)
                return &candidate;
    return nullptr;
}

QString ReportFixture::pdfText(const report::PreparedReport& prepared) {
    // The directory is deleted on return, after the tool has read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cadenas.pdf"));
    report::PdfExporter(rep.frxPDFExport1->settings).exportTo(prepared, path);
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not be started, so a tool that is not installed fails the
    // test here.
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << qPrintable(program) << ": " << process.readAllStandardError().constData();
    return QString::fromUtf8(process.readAllStandardOutput());
}
