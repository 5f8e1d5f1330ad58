#include "report/TDtmReporte.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleObjects.h"
#include "platform/data/DataSource.h"
#include "platform/report/Report.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/render/PdfExporter.h"
#include "platform/report/render/PrinterRenderer.h"
#include "platform/report/render/XlsxExporter.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"
#include "report/ChainReport.h"
#include "report/PrinterSetupDialog.h"
#include "report/ReportDataSet.h"
#include "report/ReportPdfExport.h"
#include "report/ReportXlsxExport.h"
#include "suite/form/TfrmFormaMaestro.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/session/SessionGlobals.h"
#include "window/TFrmNmTivar.h"

#include <QFileInfo>

// The template is compiled into this static library: nothing else would pull its resource in. The
// registration points into the module's own memory, so the last report module takes it back: after the
// host unloads the library, Qt must not keep (and walk) a resource root in code that is gone.
static int gReportResourceUsers = 0;

static void initReportResources() {
    if (gReportResourceUsers++ == 0)
        Q_INIT_RESOURCE(report);
}

static void cleanupReportResources() {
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

// The chain window as the master form it is built on; null before it exists.
TfrmFormaMaestro* chainWindow() {
    return qobject_cast<TfrmFormaMaestro*>(FrmNmTivar.data());
}

// Puts `dataSet` back on its 1-based row `place` after a report walked it.
void returnTo(platform::DataSet* dataSet, int place) {
    if (dataSet != nullptr && dataSet->active() && place > 0 && place <= dataSet->recordCount())
        dataSet->moveTo(place - 1);
}

} // namespace

TDtmReporte::TDtmReporte(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("DtmReporte"));
    initReportResources();
    buildComponents();
}

TDtmReporte::~TDtmReporte() {
    cleanupReportResources();
}

void TDtmReporte::buildComponents() {
    FDBGnEmpre = new ReportDataSet(QStringLiteral("FDBGnEmpre"), QStringLiteral("Empresa"), this);
    FDBGnEmpre->setFieldAliases(kEmpresaAliases);
    buildExports();
    buildReport();
    buildCompanyQuery();
    FDBGnEmpre->setDataSet(QryGnEmpre);
    FDBNmTivar = new ReportDataSet(QStringLiteral("FDBNmTivar"), QStringLiteral("NmTivar"), this);
    FDBDetNmTivar = new ReportDataSet(QStringLiteral("FDBDetNmTivar"), QStringLiteral("DetNmTivar"), this);
    PrinterSetupDialog1 = new PrinterSetupDialog(QStringLiteral("PrinterSetupDialog1"), this);
    for (ReportDataSet* source : {FDBGnEmpre, FDBNmTivar, FDBDetNmTivar})
        frxReport1->setDataSource(source);
}

void TDtmReporte::buildExports() {
    frxPDFExport1 = new ReportPdfExport(QStringLiteral("frxPDFExport1"), this);
    report::PdfExportSettings& pdf = frxPDFExport1->settings;
    pdf = {};
    pdf.background = false;
    pdf.printOptimized = false;
    pdf.outline = false;
    pdf.htmlTags = true;
    pdf.quality = 95;
    pdf.transparency = false;
    pdf.author = QStringLiteral("FastReport");
    pdf.subject = QStringLiteral("FastReport PDF export");
    pdf.permissions = {true, true, true, true};

    frxXLSExport1 = new ReportXlsxExport(QStringLiteral("frxXLSExport1"), this);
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
    report::PreviewSettings& preview = frxReport1->previewSettings();
    preview.allowEdit = false;
    preview.zoom = 1.0;
    preview.printer.clear(); // the system's default printer
    preview.printOnSheet = 0;
    frxReport1->setVariableEvent(
        [this](const QString& name, QVariant& value) { frxReport1GetValue(name, value); });
}

void TDtmReporte::buildCompanyQuery() {
    QryGnEmpre = new SClientDataSet(this, QStringLiteral("QryGnEmpre"));
    QryGnEmpre->setSql({QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :COD_EMPR")});
    QryGnEmpre->params().paramByName(QStringLiteral("COD_EMPR")).type = platform::FieldType::SmallInt;
    QryGnEmpre->setProviderName(QStringLiteral("DtsPGnEmpre"));
    QryGnEmpre->setCompany(0);
    QryGnEmpre->setSAuditFields(false);
}

void TDtmReporte::create() {
    if (DtmNmTivar)
        linkData(*DtmNmTivar);
}

void TDtmReporte::linkData(TDtmNmTivar& data) {
    FDBNmTivar->setDataSet(data.QryNmTivar);
    FDBDetNmTivar->setDataSet(data.QryDetNmTivar);
}

void TDtmReporte::linkWindow(SDCOMConnection* connection) {
    QryGnEmpre->setRemoteServer(connection);
}

void TDtmReporte::IniciarReporte(report::Report* PFrxReporte, const QString& PstNombProg,
                                 platform::DataSource* Dts, const QString& PStReporte) {
    takeRunValues(PstNombProg, Dts);
    if (PStReporte == QLatin1String("P"))
        showPreview(*PFrxReporte, Dts);
    else if (PStReporte == QLatin1String("B"))
        print(*PFrxReporte, Dts);
}

void TDtmReporte::takeRunValues(const QString& nombProg, platform::DataSource* dts) {
    openCompany();
    const platform::DataSet* listed = dts != nullptr ? dts->dataSet() : nullptr;
    FNumeroRegistros = listed != nullptr ? listed->recordCount() : 0;
    FstNombProg = nombProg;
    // The window answers the user code once it exists; until then the session's, which it returns.
    FstCodiUsua = FrmNmTivar ? FrmNmTivar->CodiUsua() : gStCodiUsua;
}

void TDtmReporte::openCompany() {
    if (QryGnEmpre->remoteServer() == nullptr && chainWindow() != nullptr)
        linkWindow(chainWindow()->DCOMCnction);
    QryGnEmpre->close();
    platform::Params::setAsInteger(QryGnEmpre->params().paramByName(QStringLiteral("COD_EMPR")),
                                   platform::application().tag);
    QryGnEmpre->open();
}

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
    else if (VarName == QLatin1String("NumeroRegistros"))
        Value = QVariant::fromValue<std::int32_t>(FNumeroRegistros);
    else if (VarName == QLatin1String("Empresa"))
        Value = QVariant::fromValue<std::int32_t>(platform::application().tag);
}

report::PreparedReport TDtmReporte::prepare(report::Report& report, platform::DataSource* dts,
                                            const report::ProgressFn& progress) {
    // Dates print in the process's format; the walk leaves the listed data set where the user had it.
    report::FormatOptions formats = report.formatOptions();
    formats.shortDateFormat = platform::formatSettings().shortDateFormat;
    report.setFormatOptions(formats);
    platform::DataSet* listed = dts != nullptr ? dts->dataSet() : nullptr;
    const int place = listed != nullptr ? listed->recNo() : 0;
    report::PreparedReport prepared;
    try {
        prepared = report.prepare(progress);
    } catch (...) {
        returnTo(listed, place);
        throw;
    }
    returnTo(listed, place);
    return prepared;
}

void TDtmReporte::showPreview(report::Report& report, platform::DataSource* dts) {
    QWidget* owner = FrmNmTivar ? FrmNmTivar->window() : nullptr;
    report::PreviewWindow preview(
        [this, &report, dts](const report::ProgressFn& progress) { return prepare(report, dts, progress); },
        owner);
    preview.setPdfSettings(frxPDFExport1->settings);
    preview.setXlsxSettings(frxXLSExport1->settings);
    preview.setZoomPercent(qRound(report.previewSettings().zoom * 100));
    PrinterSetupDialog1->applyTo(preview.printer());
    preview.exec();
}

void TDtmReporte::print(report::Report& report, platform::DataSource* dts) {
    const report::PreparedReport prepared = prepare(report, dts);
    report::PrinterRenderer(PrinterSetupDialog1->printer()).print(prepared);
}

QString TDtmReporte::exportChainReport(const QString& path) {
    try {
        TfrmFormaMaestro* window = chainWindow();
        if (window == nullptr)
            throw platform::Error(QStringLiteral("La ventana de cadenas no está abierta"));
        FstTituloReporte = chainReportTitle();
        FstDescReporte.clear();
        takeRunValues(platform::fromBstr(gStNombProg), window->dtsFrm);
        exportTo(prepare(*frxReport1, window->dtsFrm), path);
        return {};
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

void TDtmReporte::exportTo(const report::PreparedReport& prepared, const QString& path) const {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        report::PdfExporter(frxPDFExport1->settings).exportTo(prepared, path);
    else if (suffix == QLatin1String("xlsx"))
        report::XlsxExporter(frxXLSExport1->settings).exportTo(prepared, path);
    else
        throw platform::Error(
            QStringLiteral("Formato de reporte no admitido: \"%1\" (pdf o xlsx)").arg(path));
}
