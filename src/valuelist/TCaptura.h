#pragma once
// Value list: ValueListDefinition, TCaptura.

#include "platform/data/ColumnSearchIndex.h"
#include "platform/runtime/Application.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SClientDataSet;
class SDCOMConnection;
class TWendaxDBgrid;
class TWNavegador;
class TWSDBQbe;
class TWsCmbCodigo;
namespace platform {
class DataSet;
class DataSource;
class Field;
} // namespace platform

/// A picker's list definition as one opening hands it to the dialog.
struct ValueListDefinition {
    SDCOMConnection* remoteServer = nullptr;
    platform::DataSet* dataSet = nullptr; // the target record's; may be null
    QStringList sql;
    QStringList variables;
    QStringList destino;
    QString caption;
};

/// The value-list dialog: a modal pick list over the rows of a picker's query, with an incremental
/// search, a search by value and a query-by-example button. The opener (AbrirListaValores) loads a
/// picker's definition into it (showList) and shows it; accepting a row gathers the values of the columns
/// named in FVariables into FValores and writes them into the fields named in FDestino of FDataSet.
class TCaptura : public QDialog, public platform::Creatable {
    Q_OBJECT
public:
    explicit TCaptura(QWidget* parent = nullptr);
    ~TCaptura() override;
    /// The form is complete once constructed.
    void create() override;

    /// Loads a list definition, opens the list on its columns only, shows the dialog modally and closes
    /// the list again, also when an error ends the opening. True when the dialog ended with OK; FValores
    /// then holds what the accept gathered. The list's titles are gSlTitulos, set by the opener.
    bool showList(const ValueListDefinition& definition);

    // Components, in the order the form declares them.
    QFrame* Panel2 = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtn2 = nullptr;
    TWSDBQbe* WSDBQbe1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QFrame* sistemas = nullptr;
    QLabel* LblVersion = nullptr;
    platform::DataSource* Datos1 = nullptr;
    TWsCmbCodigo* CmbCampos = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    /// Says that the incremental search found no row; empty otherwise.
    QLabel* LblSinCoincidencias = nullptr;
    QLineEdit* edtBusqueda = nullptr;
    QLineEdit* edtValor = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* LblNmVersion = nullptr;
    QLabel* ImgWendax = nullptr;
    SClientDataSet* CdsTmp = nullptr;
    TWNavegador* WNavegador1 = nullptr;
    TWendaxDBgrid* DBGrid1 = nullptr;

    /// True: the list opens with all its rows; false: the query-by-example form comes first. Set by
    /// the opener from the picker's Tag; showList keeps it.
    bool FBoAbrir = true;
    // The state of the current opening, loaded by showList. FValores keeps the last accepted values.
    QStringList FValores;
    QStringList FVariables;
    QStringList FDestino;
    /// The target record's data set; not owned, may be null.
    QPointer<platform::DataSet> FDataSet;

    // Event handlers. Errors they raise are left to the caller (the slots enter them guarded).
    void CdsTmpAfterOpen(platform::DataSet* dataSet);
    void FormShow(QObject* sender);
    /// Stops at the first line in error with a message; an error of a target field's own rules leaves
    /// the handler, with the field's Tag back to what it was.
    void BitBtnAceptarClick(QObject* sender);
    void DBGrid1DblClick(QObject* sender);
    void Datos1DataChange(QObject* sender, platform::Field* field);
    void CmbCamposClick(QObject* sender);
    void edtBusquedaKeyPress(QObject* sender, QChar key);
    void edtBusquedaChange(QObject* sender);
    void SpeedButton1Click(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPanels();
    void buildSearchBar();
    void buildList();
    void setTabOrders();
    void setAccessibleNames();
    void prepareList(const ValueListDefinition& definition);
    /// Writes one target field with its Tag raised by 1000, restoring the Tag whatever happens.
    static void writeTarget(platform::Field& target, const QString& text);
    void updateLookUpValue();
    bool moveRow(int key);
    /// Indexes the chosen column of the open list for the incremental search.
    void indexChosenColumn();
    void showSearchResult(const QString& typed, bool found);

    platform::ColumnSearchIndex searchIndex_;
};
