#pragma once
// Chain window: TFrmNmTivar.

#include "suite/form/TfrmFormaMaestro.h"

#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class SClientDataSet;
class TDtmNmTivar;
class TDtmReporte;
class TWInfoAyuda;
class TWNavegador;
class TWNotas;
class TWPField;
namespace platform {
class DBEdit;
class DBGrid;
class DBLookupComboBox;
} // namespace platform

/// The chain window that the host embeds in its frame: the master form over the chain headers of
/// DtmNmTivar, with the edit panel Pnl1 in the record area (number, description, executed flag, notes,
/// the line grid with its navigator and the hidden employee picker) and the report commands.
///
/// Construction builds the components; whoever creates the window links it to the data and report modules
/// (linkModules) before its creation code runs. Without the data module
/// they exist; create() runs FormCreate, which needs DtmNmTivar and raises platform::Error without it.
/// Handlers let their errors out; the slots that people reach enter them through platform::guarded.
class TFrmNmTivar : public TfrmFormaMaestro {
    Q_OBJECT
public:
    explicit TFrmNmTivar(QWidget* parent = nullptr);
    ~TFrmNmTivar() override;
    /// The form's create event.
    void create() override;

    // Components, in the order the window declares them.
    TWInfoAyuda* WInfoAyuda = nullptr;
    QFrame* Pnl1 = nullptr;
    TWNotas* WNotas = nullptr;
    QLabel* Label1 = nullptr;
    platform::DBEdit* DBEdit1 = nullptr;
    QLabel* Label2 = nullptr;
    platform::DBEdit* DBEdit2 = nullptr;
    QLabel* Label3 = nullptr;
    platform::DBLookupComboBox* dblkcbbdtfEjeCuta = nullptr;
    platform::DBGrid* DBGDetalle = nullptr;
    TWNavegador* WNavegador1 = nullptr;
    TWPField* WPField1 = nullptr;
    SClientDataSet* qryError = nullptr;
    SClientDataSet* QryGnUempr = nullptr;

    /// Opens the chain report's preview; `Sender` is not used.
    void GenerarReporte(QObject* Sender);
    void FormCreate(QObject* Sender) override;
    void cmbEmpresaChange(QObject* Sender) override;
    void spbPreviewClick(QObject* Sender);
    void spbReporteClick(QObject* Sender);
    void Imprimir3Click(QObject* Sender);
    void Imprimir1Click(QObject* Sender);
    void PrepararPgina1Click(QObject* Sender);
    /// Fills the picker's list definition with the current company's active contracts. Raises
    /// platform::InvalidCastError when `Sender` is no picker.
    void WPField1AssignSQL(QObject* Sender);
    /// Runs WPField1Click when the line grid's current column is COD_EMPL.
    void DBGDetalleEditButtonClick(QObject* Sender);
    /// Opens the picker's value list while a line is being edited or inserted; does nothing otherwise.
    /// Raises platform::InvalidCastError when `Sender` is no picker.
    void WPField1Click(QObject* Sender);

    /// The session user's code, gStCodiUsua.
    QString CodiUsua() const;

    // Deleting: Delete and Ctrl+Delete and the menu's Borrar run deleteCurrent, which is
    // deleteWhereFocused.
    /// The line under the line grid's cursor, asked first with its consecutive and employee; a line
    /// being inserted is dropped without asking. The delete is saved with the chain.
    void deleteLine();
    /// The chain under the cursor with its lines, asked first with its number, description and line
    /// count, and saved at once.
    void deleteChain();
    /// The line where the focus is in the line grid, the chain elsewhere.
    void deleteWhereFocused();
    void deleteCurrent() override;
    QString deleteQuestion() const override;
    QString cancelQuestion() const override;
    QString lineDeleteQuestion() const;

    /// Binds the window's controls to the data module's data sets and hands the report module the
    /// window's connection and chain list; either module may be missing (its commands then fail).
    void linkModules(TDtmNmTivar* data, TDtmReporte* report);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// A string entry of the host program's version information; empty when there is none.
    QString LeerInfoVersion(const QString& name) const;

    // Construction (TFrmNmTivarLayout.cpp).
    void buildWindow();
    void buildFrameSettings();
    void buildEditPanel();
    void buildHeaderControls();
    void buildLines();
    void buildPicker();
    void setTabOrders();
    void setAccessibleNames();
    void connectCommands();
    void place(QWidget* widget, int left, int top, int width = -1, int height = -1) const;
    void stretchEditPanel();

    TDtmNmTivar& dataModule() const;
    TDtmReporte& reportModule() const;

    QPointer<TDtmNmTivar> data_;
    QPointer<TDtmReporte> report_;
};
