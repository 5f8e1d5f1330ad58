#pragma once
// Report module: TDtmReporte.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Application.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class PrinterSetupDialog;
class ReportDataSet;
class ReportPdfExport;
class ReportXlsxExport;
class SClientDataSet;
class SDCOMConnection;
class TDtmNmTivar;
class QWidget;
namespace platform {
class DataSet;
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
/// linkData). The chain window hands over what a run needs of it through linkWindow: its connection,
/// the chain list, the preview's owner and the user code. Each run reads the chains listed without
/// moving the list (see copyChainRows): the list is never moved, posted or saved by a report. Nothing is
/// caught: errors of the company query, the engine or the printer leave IniciarReporte to the caller.
class TDtmReporte : public QObject, public platform::Creatable {
    Q_OBJECT
public:
    explicit TDtmReporte(QObject* parent = nullptr);
    ~TDtmReporte() override;
    /// Nothing to do: whoever creates the module links its data (linkData) and window (linkWindow).
    void create() override;

    /// Lists the chain headers of `data` (when a run names no list) and the lines it loads.
    void linkData(TDtmNmTivar& data);
    /// What the report needs of the chain window: the connection QryGnEmpre reads the company through,
    /// the chain list the batch export lists, the owner of the preview window and the user code of the
    /// run (the session's when none is given). Each may be null.
    void linkWindow(SDCOMConnection* connection, platform::DataSource* chainList = nullptr,
                    QWidget* owner = nullptr, std::function<QString()> userCode = {});

    /// Runs `PFrxReporte` for the company current now: reopens QryGnEmpre on it, copies the chains that
    /// `Dts`'s data set lists (the linked data module's when null) with their lines (counted when the report
    /// asks for NumeroRegistros), keeps the program name and the user code, then with PStReporte "P" prepares
    /// the report and shows it in the preview window (modally), with "B" prepares and prints it on the
    /// printer of PrinterSetupDialog1; any other mode does nothing more.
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
    /// Steps 1 to 4 of a run, with the copy of the rows listed.
    void takeRunValues(const QString& nombProg, platform::DataSource* dts);
    void openCompany();
    void showPreview(report::Report& report);
    void print(report::Report& report);
    report::PreparedReport prepare(report::Report& report, const report::ProgressFn& progress = {});
    void exportTo(const report::PreparedReport& prepared, const QString& path) const;

    QPointer<platform::DataSet> chainHeaders_;
    QPointer<SClientDataSet> chainLines_;
    QPointer<platform::DataSource> chainList_;
    QPointer<QWidget> owner_;
    std::function<QString()> userCode_;

    QString FstNombProg;
    QString FstCodiUsua;
    std::int32_t FNumeroRegistros = 0;
};
