#pragma once

#include "platform/Application.h"
#include "platform/Export.h"

#include <QList>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TWendaxDBgrid;
class TWNavegador;
class TWNotas;
class TWSDBQbe;
class TWsCmbCodigo;
namespace platform {
class DataSource;
class DBEdit;
} // namespace platform

/// The suite's master form, the frame of every maintenance window: a list grid and a record area over
/// the master data set of `dtsFrm`, the filter bar, the navigator, the report buttons, the audit and
/// status panels, the company selector, and the connection with the company list and the lookup query.
/// Constructing it builds the components; `FormCreate` (run by the derived form's creation code) opens
/// the connection from the session, fills the company selector and opens the master data set.
class WX_EXPORT TfrmFormaMaestro : public QWidget, public platform::Creatable {
    Q_OBJECT
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);
    ~TfrmFormaMaestro() override;

    /// The base start-up.
    virtual void FormCreate(QObject* sender);
    /// Components whose reports the frame prepares; the frame keeps the list.
    void OwAsignarRptPreview(const QList<QObject*>& components, int high);
    /// The company selector changed: ask about unsaved changes, set the application's tag, reopen.
    virtual void cmbEmpresaChange(QObject* sender);
    void CambiarAltura(int value);
    void CambiarTamano(int width, int height);

    /// Data sets saved together with the master, in order (the chain lines).
    void addDetailDataSet(SClientDataSet* detail);
    /// Posts and saves the master and its details; returns false when the user must act (a message was
    /// shown). A collision on a new master's number takes the next free one and says so.
    bool save();
    /// Whether the master or a detail holds changes not yet saved.
    bool hasPendingChanges() const;

    // Components, by the names the forms give them.
    SDCOMConnection* DCOMCnction = nullptr;
    SClientDataSet* CdsGnEmpre = nullptr;
    SClientDataSet* QryConsulta = nullptr;
    platform::DataSource* dtsFrm = nullptr;
    TWSDBQbe* DBQbe1 = nullptr;
    TWendaxDBgrid* DBGFrm = nullptr;
    QScrollArea* ScBFrm = nullptr;
    QStackedWidget* PnlGrdFrm = nullptr;
    TWNavegador* WNvgdrFrm = nullptr;
    QWidget* PnlMenu = nullptr;
    QToolButton* spbReporte = nullptr;
    QToolButton* spbPreview = nullptr;
    QMenuBar* MMnFrm = nullptr;
    QMenu* Archivo1 = nullptr;
    QAction* Imprimir3 = nullptr;
    QAction* PrepararPgina1 = nullptr;
    QAction* Imprimir1 = nullptr;
    QWidget* pnlAuditor = nullptr;
    platform::DBEdit* DBEUsuario = nullptr;
    QWidget* PnlStatus = nullptr;
    TWsCmbCodigo* cmbEmpresa = nullptr;
    TWNotas* NotasWendax = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
