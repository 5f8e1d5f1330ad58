#pragma once
// Suite master form: TfrmFormaMaestro.

#include "platform/runtime/Application.h"
#include "platform/runtime/Export.h"
#include "suite/form/RecordCommands.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class CompanyChange;
class MasterDetailSaver;
class PendingChanges;
class RemoteChanges;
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
class DataSet;
class DataSource;
class DBEdit;
} // namespace platform

/// The suite's master form, the frame of every maintenance window: a list grid and a record area over
/// the master data set of `dtsFrm`, the filter bar, the navigator, the report buttons, the audit and
/// status panels, the company selector, and the connection with the company list and the lookup query.
/// Constructing it builds the components; `FormCreate` (run by the derived form's creation code) opens
/// the connection from the session, fills the company selector and opens the master data set, which
/// shows the current company's rows only.
///
/// Saving: the master's and the details' changes stay in the client until `save()` (Ctrl+S, the save
/// button), a move of the master to another row or a delete. Every path that closes or reads the
/// master again (the filter bar, the navigator's refresh, a company change, closing the window)
/// asks first: save, discard or cancel, which keeps everything as it was; closing for the module's
/// unload cannot be refused and asks save or discard. A save that collides with another
/// workstation's either takes the next free number (see setNumberedColumn) or is refused with nothing
/// written and nothing typed lost.
class WX_EXPORT TfrmFormaMaestro : public QWidget, public platform::Creatable, public RecordCommands::Form {
    Q_OBJECT
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);
    ~TfrmFormaMaestro() override;

    /// The base start-up. Raises the connection's errors, and platform::DatabaseError when the session
    /// user may use no company or the key field is not a field of the master.
    virtual void FormCreate(QObject* sender);
    /// Components whose reports the frame prepares; the frame keeps the first `high` + 1 of them.
    void OwAsignarRptPreview(const QList<QObject*>& components, int high);
    const QList<QPointer<QObject>>& rptPreviewComponents() const { return rptComponents_; }
    /// The company selector changed: ask about unsaved changes, set the application's tag, reopen.
    virtual void cmbEmpresaChange(QObject* sender);
    void CambiarAltura(int value);
    void CambiarTamano(int width, int height);

    /// The column that the master's rules number "largest + 1" within the company (a chain's number),
    /// counted in `table` (empty: the master's main table). When a new row's number was taken by
    /// another workstation, the row gets the next free one and the user reads `renumberedText` with
    /// "%1" replaced by it (empty: a generic text).
    void setNumberedColumn(const QString& column, const QString& renumberedText = {},
                           const QString& table = {});
    /// What the status line says of the form's records.
    struct StatusTexts {
        QString saved = QStringLiteral("Registro %1 grabado"); // %1: the numbered column's value
        QString savedUnnumbered = QStringLiteral("Cambios grabados");
        QString nothingToSave = QStringLiteral("No había cambios que grabar");
        QString notSaved = QStringLiteral("No se grabó: los cambios siguen pendientes");
        QString noneInFilter = QStringLiteral("Ningún registro pasa el filtro");
        QString none = QStringLiteral("No hay registros");
    };
    void setStatusTexts(const StatusTexts& texts) { statusTexts_ = texts; }
    /// What the user reads when a save is refused because the master row is gone, is not the one read,
    /// or (for a delete) has detail rows the user never saw; "%1" is the master row's number.
    void setRefusalTexts(const QString& masterGone, const QString& masterReplaced,
                         const QString& detailsAdded);
    /// Data sets saved together with the master, in order (the chain lines); `numberedColumn` is the
    /// consecutive their rules give (empty: none), counted in `table` (empty: the detail's main table,
    /// else the master's) within the company and the master row's number.
    void addDetailDataSet(SClientDataSet* detail);
    void addDetailDataSet(SClientDataSet* detail, const QString& numberedColumn, const QString& table = {});
    /// Posts and saves the master and its details; returns false when the save was refused (the user
    /// read why; every row typed is still there). A collision on a new master's number takes the next
    /// free one and says so.
    bool save() override;
    /// Whether the master or a detail holds changes not yet saved.
    bool hasPendingChanges() const;
    /// Reads the master again at the same position, asking first about unsaved changes.
    void refresh() override;
    /// Opens the filter's criteria; the focus goes back to where it was.
    void filter() override;
    /// Shows the list with the focus on it, where typing finds a row.
    void findInList() override;
    /// Opens the notes of the master's current record.
    void showNotes() override;
    /// A message for the clerk in the status line, until the next one.
    void showStatusMessage(const QString& text);
    /// Whether the database refuses every change (known when the window opens).
    bool readOnlyDatabase() const { return readOnly_; }

    /// The master data set behind dtsFrm, when it is a remote data set.
    SClientDataSet* masterDataSet() const;
    /// The data set behind dtsFrm, whatever its kind: the one the record commands act on.
    platform::DataSet* recordDataSet() const override;

    // List view (the grid) and record view (the record area) of PnlGrdFrm.
    void showListView() override;
    void showRecordView() override;
    bool isRecordView() const override;

    /// What brings other workstations' saves into this form while it is open.
    RemoteChanges& remoteChanges() const { return *remote_; }

    /// The question that deleting the master's current row asks: it names what goes. The base names
    /// no record.
    QString deleteQuestion() const override;
    /// The question that cancelling the master's row asks; the base asks none.
    QString cancelQuestion() const override;
    /// The Delete command of the keys and the menu; the base deletes the master's current row. A
    /// derived form with a detail grid deletes there the row where the focus is.
    void deleteCurrent() override;
    /// The record commands of the keyboard, also for the derived forms.
    RecordCommands& recordCommands() const { return *commands_; }
    /// Writes what is being typed in the form's focused editor into its record, so that a command
    /// sees it; false when a grid's cell refused it (the refusal has been told, its editor stays).
    bool finishPendingEdit() override;
    /// Closes the window where the close cannot be refused (the module's unload): unsaved changes are
    /// saved or discarded, as the user answers, and the window closes either way.
    void closeForUnload();
    /// Archivo > Salir: closes the window; embedded in a host's frame, closes that frame (which ends the
    /// module), once unsaved changes are settled as the clerk answers (Cancel stays).
    void leave();

    // Components, by the names the forms give them.
    SDCOMConnection* DCOMCnction = nullptr;
    SClientDataSet* CdsGnEmpre = nullptr;
    SClientDataSet* QryConsulta = nullptr;
    platform::DataSource* dtsFrm = nullptr;
    TWSDBQbe* DBQbe1 = nullptr;
    TWendaxDBgrid* DBGFrm = nullptr; // the list view; it only browses
    QScrollArea* ScBFrm = nullptr; // the record view: derived forms place their controls in ScBFrm->widget()
    QStackedWidget* PnlGrdFrm = nullptr;
    TWNavegador* WNvgdrFrm = nullptr;
    QWidget* GridPanel1 = nullptr;
    QWidget* PnlMenu = nullptr;
    QWidget* PnlWendax = nullptr;
    QLabel* ImgWendax = nullptr;
    QToolButton* spbReporte = nullptr;
    QToolButton* spbPreview = nullptr;
    QToolButton* spbGrabar = nullptr; // save
    QToolButton* spbVista = nullptr;  // list or record view
    QMenuBar* MMnFrm = nullptr;
    QMenu* Archivo1 = nullptr;
    QMenu* Registro1 = nullptr; // the record commands, as their keys run them
    QMenu* Ayuda1 = nullptr;
    QAction* Imprimir3 = nullptr;
    QAction* PrepararPgina1 = nullptr;
    QAction* Imprimir1 = nullptr;
    QAction* Salir1 = nullptr;
    QWidget* PnlFrmPrncpal = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* pnlAuditor = nullptr;
    platform::DBEdit* DBEUsuario = nullptr;
    platform::DBEdit* DBEHora = nullptr;
    QLabel* LblEstado = nullptr;
    QWidget* PnlStatus = nullptr;
    QLabel* LblModo = nullptr;
    QLabel* LblMensaje = nullptr; // what the last command did, or a hint for the focused control
    QLabel* LblFiltro = nullptr;
    QLabel* LblRegistro = nullptr;
    QLabel* LblAviso = nullptr; // what other workstations changed, and whether their notices arrive
    TWsCmbCodigo* cmbEmpresa = nullptr;
    TWNotas* NotasWendax = nullptr; // notes of the master's current record

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// A length of the 96-dpi layout in pixels of this screen.
    int scaled(int pixels) const;

private:
    // Construction of the frame (TfrmFormaMaestroLayout.cpp).
    void buildComponents();
    void buildMenu();
    void buildRecordMenu();
    void setAccessibleNames();
    QWidget* buildTopPanel();
    QWidget* buildMainPanel();
    QWidget* buildAuditPanel();
    QWidget* buildStatusPanel();
    void connectControls();

    // Behaviour.
    void bindMaster();
    void hookMaster(platform::DataSet& master);
    void bindNotes();
    void openMaster();
    /// The master's condition on the company key field (none without one).
    void setCompanyCondition(const SClientDataSet& master, int company);
    void readFirstScreenAhead();
    /// The company the session names, if it names one.
    static std::optional<int> namedCompany();
    QString keyField() const;
    void saveOrThrow();
    void tellRenumbered(const QList<int>& numbers) const;
    void deleteDetailRows();
    void updateStatus();
    void updateFilterStatus();
    void checkReadOnly();
    void updateAudit();
    void tellRemote(const QString& text);
    void focusRecordArea();
    bool handleKey(QKeyEvent* event, bool fromList);

    std::unique_ptr<MasterDetailSaver> saver_;
    std::unique_ptr<PendingChanges> pending_;
    std::unique_ptr<RecordCommands> commands_;
    std::unique_ptr<CompanyChange> companyChange_;
    RemoteChanges* remote_ = nullptr;
    QList<QPointer<QObject>> rptComponents_;
    QString renumberedText_;
    StatusTexts statusTexts_;
    bool created_ = false;
    bool saving_ = false;
    bool deleting_ = false;
    bool unloading_ = false;
    bool readOnly_ = false;
    QString titleBase_; // the window's title without the read-only mark
    /// The first screen was sent with the companies' read, while listening for `heardAhead_` (or none).
    bool firstScreenAhead_ = false;
    std::optional<int> heardAhead_;
};
