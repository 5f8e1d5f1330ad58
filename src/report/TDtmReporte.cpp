/*
 * Builds the chain report with its data sets, export settings and company query, and runs it to
 * the preview, the printer or a file. A run has two phases: takeRunValues copies the listed chains
 * and the company row into the report data sets and keeps the program and user, then prepare lays
 * the report out. Report variables are answered by frxReport1GetValue from the fields filled in
 * the first phase, so the values must be taken before preparing. linkData and linkWindow supply
 * the sources those phases read.
 */
#include "report/TDtmReporte.h"

#include "data/TDtmNmTivar.h"
#include "platform/data/DataSource.h"
#include "platform/report/Report.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/render/ExporterFactory.h"
#include "platform/report/render/PrinterRenderer.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"
#include "report/ChainReport.h"
#include "report/ChainReportRows.h"
#include "report/PrinterSetupDialog.h"
#include "report/ReportDataSet.h"
#include "report/ReportPdfExport.h"
#include "report/ReportXlsxExport.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/session/SessionGlobals.h"

#include <QWidget>

// The template is compiled into this static library: nothing else would pull its resource in. The
// registration points into the module's own memory, so the last report module takes it back: after the
// host unloads the library, Qt must not keep (and walk) a resource root in code that is gone.
static int gReportResourceUsers = 0;

// Stays outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one. Only the
// step from 0 to 1 registers: a second module alive at the same time just makes the count 2.
static void initReportResources() {
    if (gReportResourceUsers++ == 0)
        Q_INIT_RESOURCE(report);
}

static void cleanupReportResources() {
    // With two modules alive, destroying the first leaves 1 and keeps the resource; destroying the
    // second reaches 0 and drops it.
    if (--gReportResourceUsers == 0)
        Q_CLEANUP_RESOURCE(report);
}

namespace {

// Each field of the company row under its own name; the template reads them in either letter case.
const QStringList kEmpresaAliases = {
    QStringLiteral("cod_empr"), QStringLiteral("nom_empr"), QStringLiteral("emp_defa"),
    QStringLiteral("dir_empr"), QStringLiteral("tel_empr"), QStringLiteral("nit_empr"),
    QStringLiteral("nom_base"), QStringLiteral("ini_empr"), QStringLiteral("bmp_repo"),
    QStringLiteral("act_usua"), QStringLiteral("act_hora"), QStringLiteral("act_esta"),
    QStringLiteral("rif_empr"), QStringLiteral("num_segu"), QStringLiteral("num_ince"),
    QStringLiteral("pai_empr"), QStringLiteral("TIP_ENTI"), QStringLiteral("COD_MONE"),
    QStringLiteral("GRU_EMPR"), QStringLiteral("IND_ESTA")};

} // namespace

TDtmReporte::TDtmReporte(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("DtmReporte"));
    // Must come before buildComponents, whose buildReport loads the template from this resource.
    initReportResources();
    buildComponents();
}

TDtmReporte::~TDtmReporte() {
    cleanupReportResources();
}

void TDtmReporte::buildComponents() {
    FDBGnEmpre = new ReportDataSet(QStringLiteral("FDBGnEmpre"), QStringLiteral("Empresa"), this);
    FDBGnEmpre->setFieldAliases(kEmpresaAliases);
    // The report comes before the exports, since buildExports binds both filters to frxReport1's
    // export settings.
    buildReport();
    buildExports();
    buildCompanyQuery();
    FDBNmTivar = new ReportDataSet(QStringLiteral("FDBNmTivar"), QStringLiteral("NmTivar"), this);
    FDBDetNmTivar = new ReportDataSet(QStringLiteral("FDBDetNmTivar"), QStringLiteral("DetNmTivar"), this);
    PrinterSetupDialog1 = new PrinterSetupDialog(QStringLiteral("PrinterSetupDialog1"), this);
    for (ReportDataSet* source : {FDBGnEmpre, FDBNmTivar, FDBDetNmTivar})
        frxReport1->setDataSource(source);
}

void TDtmReporte::buildExports() {
    // The filters set the report's own export settings, which the preview and the batch export read.
    frxPDFExport1 =
        new ReportPdfExport(QStringLiteral("frxPDFExport1"), frxReport1->exportSettings().pdf, this);
    report::PdfExportSettings& pdf = frxPDFExport1->settings;
    // Back to the type's defaults first, so a setting not named below does not depend on what was
    // there before.
    pdf = {};
    pdf.background = false;
    pdf.printOptimized = false;
    pdf.outline = false;
    pdf.htmlTags = true;
    pdf.quality = 95;
    pdf.transparency = false;
    pdf.title = chainReportTitle().trimmed();
    pdf.author = QStringLiteral("FastReport");
    pdf.subject = QStringLiteral("FastReport PDF export");
    pdf.permissions = {true, true, true, true};

    frxXLSExport1 =
        new ReportXlsxExport(QStringLiteral("frxXLSExport1"), frxReport1->exportSettings().xlsx, this);
    report::XlsxExportSettings& xlsx = frxXLSExport1->settings;
    xlsx = {};
    xlsx.background = true;
    xlsx.exportEmf = true;
    xlsx.asText = false;
    xlsx.fastExport = true;
    xlsx.pageBreaks = true;
    xlsx.emptyLines = true;
    xlsx.suppressPageHeadersFooters = false;
}

void TDtmReporte::buildReport() {
    frxReport1 = new report::Report(this);
    frxReport1->setObjectName(QStringLiteral("frxReport1"));
    frxReport1->loadFromFile(chainReportTemplatePath());
    // A reference into the report: the values are written over whatever loading the template left
    // there.
    report::PreviewSettings& preview = frxReport1->previewSettings();
    preview.allowEdit = false;
    preview.zoom = 1.0;
    preview.printer.clear(); // the system's default printer
    preview.printOnSheet = 0;
    frxReport1->setVariableEvent(
        [this](const QString& name, QVariant& value) { frxReport1GetValue(name, value); });
}

void TDtmReporte::buildCompanyQuery() {
    // Only configured here. The connection arrives later through linkWindow, and openCompany fills
    // the parameter and opens the query at each run.
    QryGnEmpre = new SClientDataSet(this, QStringLiteral("QryGnEmpre"));
    QryGnEmpre->setSql({QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :COD_EMPR")});
    QryGnEmpre->params().paramByName(QStringLiteral("COD_EMPR")).type = platform::FieldType::SmallInt;
    QryGnEmpre->setProviderName(QStringLiteral("DtsPGnEmpre"));
    QryGnEmpre->setCompany(0);
    QryGnEmpre->setSAuditFields(false);
}

void TDtmReporte::create() {}

void TDtmReporte::linkData(TDtmNmTivar& data) {
    // Both are kept in QPointers, so they turn null when the data sets are destroyed; without
    // headers and without a list of its own, a run then comes out empty.
    chainHeaders_ = data.QryNmTivar;
    chainLines_ = data.QryDetNmTivar;
}

void TDtmReporte::linkWindow(SDCOMConnection* connection, platform::DataSource* chainList, QWidget* owner,
                             std::function<QString()> userCode) {
    // Each call replaces all four values: an argument left at its default clears what an earlier
    // call gave, and without userCode the run goes back to gStCodiUsua. Whatever userCode captures
    // must stay alive as long as the function is kept here.
    QryGnEmpre->setRemoteServer(connection);
    chainList_ = chainList;
    owner_ = owner;
    userCode_ = std::move(userCode);
}

void TDtmReporte::IniciarReporte(report::Report* PFrxReporte, const QString& PstNombProg,
                                 platform::DataSource* Dts, const QString& PStReporte) {
    // Done for every mode, even one that shows nothing. The mode is compared in exact case, so "p"
    // refreshes the data and stops there; with "P" or "B" PFrxReporte must not be null.
    takeRunValues(PstNombProg, Dts);
    if (PStReporte == QLatin1String("P"))
        showPreview(*PFrxReporte);
    else if (PStReporte == QLatin1String("B"))
        print(*PFrxReporte);
}

void TDtmReporte::takeRunValues(const QString& nombProg, platform::DataSource* dts) {
    // The linked headers stand in only when dts itself is null. A source that has no data set does
    // not fall back to them but takes the empty branch below.
    platform::DataSet* listed = dts != nullptr ? dts->dataSet() : chainHeaders_.data();
    if (listed != nullptr) {
        copyChainRows(*listed, chainLines_, *FDBNmTivar, *FDBDetNmTivar);
    } else {
        // Both sets are emptied so that the rows of the previous run cannot appear in this one.
        FDBNmTivar->reset({});
        FDBDetNmTivar->reset({});
    }
    // After the chains: their first lines come in the company's round trip.
    openCompany();
    // The report reads this copy and not the query, so it has to follow openCompany.
    FDBGnEmpre->copyShown(*QryGnEmpre);
    FNumeroRegistros = 0; // counted when asked: the chains the list has not read are counted then
    FstNombProg = nombProg;
    FstCodiUsua = userCode_ ? userCode_() : gStCodiUsua;
}

void TDtmReporte::openCompany() {
    // Closed before the parameter changes, so that open() runs the query again for the current
    // company; with tag 3 it selects COD_EMPR = 3.
    QryGnEmpre->close();
    platform::Params::setAsInteger(QryGnEmpre->params().paramByName(QStringLiteral("COD_EMPR")),
                                   platform::application().tag);
    QryGnEmpre->open();
}

// The title and description are public fields that takeRunValues does not touch: they keep their
// last values until a caller sets them again.
void TDtmReporte::frxReport1GetValue(const QString& VarName, QVariant& Value) {
    if (VarName == QLatin1String("Programa"))
        Value = FstNombProg;
    else if (VarName == QLatin1String("Usuario"))
        Value = FstCodiUsua;
    else if (VarName == QLatin1String("FormatoFecha"))
        Value = platform::formatSettings().shortDateFormat;
    else if (VarName == QLatin1String("TituloReporte"))
        Value = FstTituloReporte;
    else if (VarName == QLatin1String("DescReporte"))
        Value = FstDescReporte;
    else if (VarName == QLatin1String("NumeroRegistros")) {
        // What the report lists, a chain being inserted included; known without a read once the report
        // has walked them.
        FNumeroRegistros = std::int32_t(FDBNmTivar->listedCount());
        Value = QVariant::fromValue<std::int32_t>(FNumeroRegistros);
    } else if (VarName == QLatin1String("Empresa"))
        Value = QVariant::fromValue<std::int32_t>(platform::application().tag);
}

// Preview, printer and file output all prepare through here. The options are copied, changed and
// set back so the other formats stay as they were, and a changed date format takes effect at the
// next preparation.
report::PreparedReport TDtmReporte::prepare(report::Report& report, const report::ProgressFn& progress) {
    // Dates print in the process's format.
    report::FormatOptions formats = report.formatOptions();
    formats.shortDateFormat = platform::formatSettings().shortDateFormat;
    report.setFormatOptions(formats);
    return report.prepare(progress);
}

void TDtmReporte::showPreview(report::Report& report) {
    QWidget* owner = owner_ ? owner_->window() : nullptr;
    // The function holds `report` by reference, which is sound because exec() below does not
    // return until the window closes.
    report::PreviewWindow preview(
        [this, &report](const report::ProgressFn& progress) { return prepare(report, progress); }, owner);
    // The export settings come from frxReport1, where buildExports put them, whichever report is
    // shown; the zoom comes from the report passed in.
    preview.setExportSettings(frxReport1->exportSettings());
    // A factor becomes a percentage: 1.0 gives 100. Rounding matters because 1.15 * 100 falls just
    // below 115 in floating point and would be cut to 114.
    preview.setZoomPercent(qRound(report.previewSettings().zoom * 100));
    PrinterSetupDialog1->applyTo(preview.printer());
    preview.exec();
}

void TDtmReporte::print(report::Report& report) {
    const report::PreparedReport prepared = prepare(report);
    report::PrinterRenderer(PrinterSetupDialog1->printer()).print(prepared);
}

QString TDtmReporte::exportChainReport(const QString& path) {
    try {
        if (!chainList_)
            throw platform::Error(QStringLiteral("La ventana de cadenas no está abierta"));
        // The window falls back to the login's first company; a file named for the company asked for
        // must not hold another's chains.
        const QString asked = gStParEmp.trimmed();
        // toInt returns 0 for text that is no number, so the flag tells "abc" from a real 0. With
        // company 1 current, " 12 " is trimmed to 12 and refused, "abc" is refused too, and an
        // empty request skips the check.
        bool numeric = false;
        const int askedCode = asked.toInt(&numeric);
        if (!asked.isEmpty() && (!numeric || askedCode != platform::application().tag))
            throw platform::Error(
                QStringLiteral("El usuario «%1» no tiene asignada la empresa %2: no se generó el informe.")
                    .arg(gStParUsu, asked));
        // Set before preparing, since the report asks for both as variables.
        FstTituloReporte = chainReportTitle();
        FstDescReporte.clear();
        takeRunValues(platform::fromBstr(gStNombProg), chainList_);
        // Preparation finishes before exportTo starts, so an error while preparing leaves `path`
        // untouched.
        exportTo(prepare(*frxReport1), path);
        return {};
    } catch (const platform::Error& error) {
        // As the host tells its own: the sentence first, what the system said as the details.
        return error.where().isEmpty() ? error.message()
                                       : error.message() + QStringLiteral("\nDetalles: ") + error.where();
    } catch (const std::exception& error) {
        // Other exceptions also become the returned text, as the caller learns of a failure only
        // from a text that is not empty.
        return QString::fromUtf8(error.what());
    }
}

void TDtmReporte::exportTo(const report::PreparedReport& prepared, const QString& path) const {
    // The format is chosen from `path` alone.
    report::createExporter(report::exportFormatOf(path), frxReport1->exportSettings())
        ->exportTo(prepared, path);
}
