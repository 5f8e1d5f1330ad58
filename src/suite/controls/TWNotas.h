#pragma once
// Suite components: TWNotas.

#include "platform/data/DataSet.h"
#include "platform/runtime/Export.h"
#include "suite/controls/Nota.h"
#include "suite/providers/SDCOMConnection.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

class SClientDataSet;

/// The notes button: notes and alerts that users leave on the current record of a form, kept in
/// GN_NOTAS under the form's name, the key field's name and the record's key as text (the value of
/// `CampoLlave` followed by the values of the key columns). A click opens the list of the current
/// record's notes, where one more can be added. All values reach the server as bound parameters.
class WX_EXPORT TWNotas : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QString TituloForma MEMBER TituloForma)
    Q_PROPERTY(QString Forma MEMBER Forma)
    Q_PROPERTY(QString CodigoUsuario MEMBER CodigoUsuario)
    Q_PROPERTY(QString CampoLlave MEMBER CampoLlave)
public:
    explicit TWNotas(QWidget* parent = nullptr);
    ~TWNotas() override;

    /// The data set whose current record the notes belong to; not owned.
    platform::DataSet* dataSet() const { return dataSet_; }
    void setDataSet(platform::DataSet* dataSet) { dataSet_ = dataSet; }
    /// The connection of the notes; the master form gives its own where none is set.
    SDCOMConnection* remoteServer() const { return remoteServer_; }
    void setRemoteServer(SDCOMConnection* connection);

    /// The record's key columns after `CampoLlave`. Empty: the record's code columns ("COD_...").
    QStringList keyFields() const { return camposClave_; }
    void setCamposClave(const QStringList& fields) { camposClave_ = fields; }

    /// The current record's key as stored with its notes; raises platform::DatabaseError when there
    /// is no current record.
    QString valorLlave() const;
    /// The current record's notes, oldest first.
    QList<Nota> notas();
    /// Adds a note to the current record, saved at once. Raises platform::DatabaseError for an empty
    /// text or a record not yet saved, and the provider's errors.
    void addNote(const QString& texto, bool alerta);

    /// Opens the notes of the current record (what a click does).
    void mostrar();

    QString TituloForma;
    QString Forma;
    QString CodigoUsuario;
    QString CampoLlave;

private:
    QStringList keyFieldNames() const;
    void openNotes(const QString& key);
    int nextCode();

    QPointer<platform::DataSet> dataSet_;
    QPointer<SDCOMConnection> remoteServer_;
    QStringList camposClave_;
    SClientDataSet* cdsNotas_;
    SClientDataSet* qryNotas_;
};
