#pragma once

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Application.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

class PrinterSetupDialog;
class ReportDataSet;
class ReportPdfExport;
class ReportXlsxExport;
class SClientDataSet;
class SDCOMConnection;
class TDtmNmTivar;
namespace platform {
class DataSource;
} // namespace platform
namespace report {
class Report;
} // namespace report

/// The report module: the chain report frxReport1 with its template (compiled into the module), the
/// current company's row QryGnEmpre, the report data sets "Empresa", "NmTivar" and "DetNmTivar", the
/// PDF and spreadsheet export settings and the printer set-up. IniciarReporte fills the run's values
/// and shows the report in the preview or prints it; frxReport1GetValue answers the report variables.
///
/// The chain data sets come from the module-wide DtmNmTivar when the module is created (or from
/// linkData). QryGnEmpre reaches the server through the chain window's connection, taken from the
/// module-wide FrmNmTivar at the first run (or given by linkWindow). Nothing is caught: errors of the
/// company query, the engine or the printer leave IniciarReporte to the caller.
class TDtmReporte : public QObject, public platform::Creatable {
    Q_OBJECT
public:
    explicit TDtmReporte(QObject* parent = nullptr);
    ~TDtmReporte() override;
    /// Links the chain data sets of the module-wide DtmNmTivar, when it exists.
    void create() override;

    /// Lists the chain headers and lines of `data` in the report.
    void linkData(TDtmNmTivar& data);
    /// The connection QryGnEmpre reads the company through.
    void linkWindow(SDCOMConnection* connection);

    /// Runs `PFrxReporte` for the company current now: reopens QryGnEmpre on it, counts the records of
    /// `Dts`'s data set, keeps the program name and the user code, then with PStReporte "P" prepares
    /// the report and shows it in the preview window (modally), with "B" prepares and prints it on the
    /// printer of PrinterSetupDialog1; any other mode does nothing more. The data set of `Dts` is back
    /// on its row afterwards.
    void IniciarReporte(report::Report* PFrxReporte, const QString& PstNombProg, platform::DataSource* Dts,
                        const QString& PStReporte);

    /// The report's variable event: answers the seven names (exact letter case), leaves others as given.
    void frxReport1GetValue(const QString& VarName, QVariant& Value);

    /// The chain report as the window's report commands run it, written to `path` (.pdf or .xlsx)
    /// instead of shown. Returns an empty text on success, else the error for people; for the host's
    /// batch mode, which reaches it by name.
    Q_INVOKABLE QString exportChainReport(const QString& path);

    // Components, in declaration order.
    ReportDataSet* FDBGnEmpre = nullptr;
    ReportPdfExport* frxPDFExport1 = nullptr;
    ReportXlsxExport* frxXLSExport1 = nullptr;
    report::Report* frxReport1 = nullptr;
    SClientDataSet* QryGnEmpre = nullptr;
    ReportDataSet* FDBNmTivar = nullptr;
    ReportDataSet* FDBDetNmTivar = nullptr;
    PrinterSetupDialog* PrinterSetupDialog1 = nullptr;

    QString FstTituloReporte;
    QString FstDescReporte;

private:
    void buildComponents();
    void buildReport();
    void buildExports();
    void buildCompanyQuery();
    /// Steps 1 to 4 of a run.
    void takeRunValues(const QString& nombProg, platform::DataSource* dts);
    void openCompany();
    void showPreview(report::Report& report, platform::DataSource* dts);
    void print(report::Report& report, platform::DataSource* dts);
    report::PreparedReport prepare(report::Report& report, platform::DataSource* dts,
                                   const report::ProgressFn& progress = {});
    void exportTo(const report::PreparedReport& prepared, const QString& path) const;

    QString FstNombProg;
    QString FstCodiUsua;
    std::int32_t FNumeroRegistros = 0;
};
