#pragma once
// Chain data module: TDtmNmTivar.

#include "data/EmployeeNames.h"
#include "platform/runtime/Application.h"
#include "suite/providers/SClientDataSet.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class SDCOMConnection;
namespace platform {
class DataSet;
class DataSource;
class Field;
} // namespace platform

/// The chain data module: the chain headers (QryNmTivar), the lines of the current header
/// (QryDetNmTivar) with their data source, the yes/no list of the executed flag, the numbering and
/// stamping rules of headers and lines, the contract check, and the one-value lookup BuscarDato.
///
/// Constructing it builds the components; create() opens the yes/no list and runs DataModuleCreate.
/// The chain window is created after the module: its connection, company list and lookup query reach
/// the module when the window calls linkWindow() at its creation. Until then the chain data sets have no
/// remote server and BuscarDato raises platform::DatabaseError.
///
/// The lines' name fields of a chain as it was loaded come from one fetch of all its employees' names;
/// a line whose employee is being written is looked up on its own, and lines the fetch did not cover are
/// asked for together. A write that leaves a line's employee as it was asks nothing.
///
/// Handlers let their errors out (rule violations as platform::DatabaseError with the user's message);
/// whoever drives the data sets enters through platform::guarded.
class TDtmNmTivar : public QObject, public platform::Creatable {
    Q_OBJECT
public:
    explicit TDtmNmTivar(QObject* parent = nullptr);
    ~TDtmNmTivar() override;
    void create() override;

    /// Links the data sets to the chain window's connection and company list and takes its query data
    /// set for lookups; a null piece unlinks it. The window calls it when it is created, before it opens
    /// the master.
    void linkWindow(SDCOMConnection* connection, SClientDataSet* companies, SClientDataSet* lookupQuery);

    // Components, in the order the module declares them.
    SClientDataSet* QryNmTivar = nullptr;
    platform::Field* QryNmTivardtfNmbEmpresa = nullptr;
    platform::Field* QryNmTivarACT_USUA = nullptr;
    platform::Field* QryNmTivarACT_HORA = nullptr;
    platform::Field* QryNmTivarACT_ESTA = nullptr;
    platform::Field* QryNmTivarCOD_EMPR = nullptr;
    platform::Field* QryNmTivarCOD_CADE = nullptr;
    platform::Field* QryNmTivarCOD_CONS = nullptr;
    platform::Field* QryNmTivarDES_CADE = nullptr;
    platform::Field* QryNmTivarEJE_CUTA = nullptr;
    SClientDataSet* QryDetNmTivar = nullptr;
    platform::DataSource* DtsDetNmTivar = nullptr;
    platform::Field* QryDetNmTivarACT_USUA = nullptr;
    platform::Field* QryDetNmTivarACT_HORA = nullptr;
    platform::Field* QryDetNmTivarACT_ESTA = nullptr;
    platform::Field* QryDetNmTivarCOD_EMPR = nullptr;
    platform::Field* QryDetNmTivarCOD_CADE = nullptr;
    platform::Field* QryDetNmTivarCOD_EMPL = nullptr;
    platform::Field* QryDetNmTivarNRO_CONT = nullptr;
    platform::Field* QryDetNmTivarCOD_CONS = nullptr;
    platform::Field* QryDetNmTivarDES_CADE = nullptr;
    platform::Field* QryDetNmTivarEJE_CUTA = nullptr;
    platform::DataSet* CdsSiNo = nullptr;
    platform::Field* CdsSiNoCOD_SELE = nullptr;
    platform::Field* CdsSiNoDES_SELE = nullptr;
    platform::Field* QryNmTivardtfEjeCuta = nullptr;
    platform::Field* QryDetNmTivarDtfNomEmpl = nullptr;
    platform::Field* QryDetNmTivarDtfApeEmpl = nullptr;
    platform::Field* QryNmTivarCOD_EMPL = nullptr;
    platform::Field* QryNmTivarNRO_CONT = nullptr;

    // Event handlers.
    void QryNmTivarNewRecord(platform::DataSet& DataSet);
    void QryNmTivarAfterEdit(platform::DataSet& DataSet);
    void QryDetNmTivarNewRecord(platform::DataSet& DataSet);
    void QryDetNmTivarAfterEdit(platform::DataSet& DataSet);
    void CdsSiNoAfterOpen(platform::DataSet& DataSet);
    void QryNmTivarAfterOpen(platform::DataSet& DataSet);
    void QryDetNmTivarCalcFields(platform::DataSet& DataSet);
    void QryDetNmTivarNRO_CONTChange(platform::Field& Sender);
    void QryNmTivarAfterScroll(platform::DataSet& DataSet);
    void DataModuleCreate(QObject* Sender);

    /// Runs "SELECT Campos FROM Tabla WHERE ..." on the window's query data set, restricted to the
    /// current company, and leaves that data set open on the result. Resultado gets the first column of
    /// the first row, or a null variant when there is no row; on an error it is not written.
    void BuscarDato(const QString& Campos, const QString& Tabla, const QStringList& Columnas,
                    const QStringList& Valores, QVariant& Resultado);

    /// The query data set of the last lookup (the window's QryConsulta); null before linkWindow().
    SClientDataSet* consulta() const { return QryConsulta_; }

private:
    void buildMaster();
    void buildDetail();
    void buildSiNo();
    void AgregarRegistro(platform::DataSet& DataSet, const QVariantList& values);
    /// As BuscarDato; the quoted literals of `textColumns` are compared as text even when they read as
    /// dates.
    void buscar(const QString& campos, const QString& tabla, const QStringList& columnas,
                const QStringList& valores, QVariant& resultado, const QStringList& textColumns);
    SClientDataSet& requireQryConsulta() const;
    /// Whether the master has a header under its cursor (one being inserted counts).
    bool hasHeader() const;
    /// Raises DatabaseError with the clerk's message when there is no header to add a line to.
    void requireHeader() const;
    /// The lines' parameters; null ones match no line.
    void setLineParams(const QVariant& company, const QVariant& chain);
    /// The contract check of the current line: an employee and one of the employee's active contracts
    /// of the current company, else DatabaseError with the rule's message.
    void checkContract();
    void checkLineBeforePost(platform::DataSet& DataSet);
    /// The names of the loaded chain's employee `employee`, fetching those of the whole chain first.
    std::optional<EmployeeNames::Names> loadedLineNames(double employee);
    std::optional<int> loadedLargestConsecutive();
    static void stamp(platform::DataSet& dataSet, const QString& estado);

    QPointer<SClientDataSet> QryConsulta_;
    // The names of the loaded chain's employees and of those looked up since; cleared as the lines load
    // again.
    EmployeeNames lineNames_;
    // The employee of the line being written, as last looked up: a write of another of its fields
    // calculates the names again, which need not ask again.
    struct WrittenEmployee {
        QVariant employee;
        EmployeeNames::Names names;
    };
    std::optional<WrittenEmployee> writtenEmployee_;
    // The employee and contract of the line being written that last passed the check: its post needs
    // not ask again.
    struct CheckedContract {
        QVariant employee;
        QVariant contract;
        bool operator==(const CheckedContract&) const = default;
    };
    std::optional<CheckedContract> checkedContract_;
};
