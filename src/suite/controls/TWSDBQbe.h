#pragma once
// Suite components: TWSDBQbe.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"
#include "suite/controls/QbeCriterion.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

class SClientDataSet;

/// The query-by-example button. It keeps the command text of its data set as the base query and opens
/// the set on that query followed by a condition (`Kquery`), by a fixed condition of its owner and by
/// the criteria typed in its criteria form (a click). Typed values reach SQL only as bound parameters
/// ":QBE1", ":QBE2"...; column names only from the data set's own fields.
///
/// Conditions are joined to the base query with " WHERE " for the first one and " AND " for the rest,
/// unless `Tag` says that the base query (or the condition given to Kquery) already has a WHERE.
class WX_EXPORT TWSDBQbe : public QToolButton {
    Q_OBJECT
public:
    explicit TWSDBQbe(QWidget* parent = nullptr);
    ~TWSDBQbe() override;

    /// Binds the button to a data set and takes its command text as the base query; sets `Tag` to 1
    /// when that text holds a WHERE clause, else 0. The button does not own the set.
    void SetDataset(SClientDataSet* dataSet);
    SClientDataSet* dataSet() const;
    const QString& baseQuery() const { return baseQuery_; }

    /// Forgets the criteria typed so far; with `abrir`, opens the set on the base query at once.
    void Inicializar(bool abrir);
    /// Closes the set, sets its command text to the base query + `condition` + the fixed condition +
    /// the criteria, binds their parameters and opens it. Errors of the provider leave the set closed;
    /// an Abort from the set's close (its owner kept unsaved changes) leaves everything as it was.
    void Kquery(const QString& condition);
    /// A condition ANDed into every query, with its parameters (by name); empty text removes it.
    void setFixedCondition(const QString& condition, const platform::ParamList& params = {});

    /// Opens the criteria form over the set's fields (not the excluded ones); when the user accepts
    /// it, keeps the criteria and, with `Refrescar`, opens the set with them (an Abort of that puts the
    /// previous criteria back). Run by a click.
    void Ejecutar();

    const QbeCriteria& criteria() const { return criteria_; }
    /// Sets the criteria as the form would; raises ConversionError for a value that does not
    /// convert to its field's type (nothing is kept then).
    void setCriteria(const QbeCriteria& criteria);
    /// The fields the criteria form offers now.
    QList<QbeField> criteriaFields() const;

    int Tag = 0;
    /// Format of dates typed in the criteria form (Qt's letters, e.g. "dd/MM/yyyy").
    QString MascaraFecha = QStringLiteral("dd/MM/yyyy");
    bool ListaValores = false;
    /// Kept for the forms that set it; the button always queries the server.
    bool PermiteFiltro = true;
    /// Whether accepting the criteria form opens the set at once.
    bool Refrescar = true;
    /// Text criteria compare without regard to letter case.
    bool SQLUpperCase = false;
    /// Fields the criteria form leaves out (letter case ignored).
    QStringList ExcluirCampos;
    /// Captions the criteria form shows for fields whose label is only their name (upper-case names).
    QMap<QString, QString> Titulos;

private:
    struct Built {
        QStringList conditions;
        platform::ParamList params;
    };
    SClientDataSet& requireDataSet() const;
    Built build(const QbeCriteria& criteria) const;
    QString condition(const QbeCriterion& criterion, const QString& param) const;
    platform::Param param(const QbeCriterion& criterion, const QString& name) const;
    QVariant shownCode(const QbeCriterion& criterion) const;

    QPointer<SClientDataSet> dataSet_;
    QString baseQuery_;
    QString fixedCondition_;
    platform::ParamList fixedParams_;
    QbeCriteria criteria_;
    Built built_;
};
