#pragma once
// Suite components: TWPField.

#include "platform/runtime/Export.h"

#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

class SDCOMConnection;
namespace platform {
class DataSet;
}

/// The picker: a speed button that carries the definition of a value list (the query, the column
/// titles, the columns to take and the target fields that receive them) and, once the list has been
/// used, the chosen values. The picker owns its lists; the target data set and the connection are
/// referenced only and may go away first.
class WX_EXPORT TWPField : public QToolButton {
    Q_OBJECT
public:
    using AssignSQLEvent = std::function<void(QObject* sender)>;

    explicit TWPField(QWidget* parent = nullptr);
    ~TWPField() override;

    QStringList SQL;
    QStringList Titulos;
    QStringList Variables;
    QStringList Destino;
    QStringList ValoresElegidos;
    QString Titulo;
    QString LookUpField;
    QString LookUpValue;
    QString DataBaseName;
    /// The target record's data set; may be null.
    QPointer<platform::DataSet> DataSet;
    /// The connection whose provider "DtsPTemporal" runs the list's query.
    QPointer<SDCOMConnection> RemoteServer;
    int Tag = 0;
    /// Filled by the form that places the picker; run before each opening of the list.
    AssignSQLEvent AssignSQL;
};
