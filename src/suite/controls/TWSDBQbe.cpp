/*
 * Turns typed search criteria into SQL conditions with bound parameters and reopens a data set on
 * them. SetDataset must come first, as it saves the base query that Kquery builds on. A click runs
 * Ejecutar, which shows the form, hands the accepted criteria to setCriteria and, with Refrescar,
 * calls Kquery. setCriteria has build make one condition per criterion and keeps the result in
 * built_; Kquery joins the base query, its own argument, the fixed condition and built_ in that
 * order, then binds and opens.
 */
#include "suite/controls/TWSDBQbe.h"

#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"
#include "platform/runtime/FormatSettings.h"
#include "suite/controls/TFrmQbe.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/sql/SqlSelectList.h"
#include "suite/sql/SqlTextChecks.h"

#include <QDateTime>

using platform::FieldType;

namespace {

bool isText(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar;
}

bool isLike(QbeOperator op) {
    return op == QbeOperator::Contiene || op == QbeOperator::EmpiezaPor;
}

// "!" escapes the wildcards of LIKE, so that a typed "%" or "_" matches itself.
QString likePattern(const QString& value, QbeOperator op) {
    // "!" is doubled first; done later, it would also double the escapes just added for "%" and
    // "_". Contiene with "5%_a" gives "%5!%!_a%".
    QString escaped = value;
    escaped.replace(u'!', QStringLiteral("!!"))
        .replace(u'%', QStringLiteral("!%"))
        .replace(u'_', QStringLiteral("!_"));
    return (op == QbeOperator::Contiene ? QStringLiteral("%") : QString()) + escaped + QStringLiteral("%");
}

// A date typed for a date-time column stands for its whole day: the stamps carry the time of day.
bool isDayComparison(const QbeCriterion& c) {
    // LIKE on a date-time column works on its text, so it has no day range.
    return c.type == FieldType::DateTime && !isLike(c.op);
}

// Whether the comparison starts at the next day's start: "> day" and "<= day" take the whole day in.
bool fromNextDay(QbeOperator op) {
    return op == QbeOperator::Mayor || op == QbeOperator::MenorIgual;
}

// Equal and unequal need the day's end too: the next day's start, which is left out.
bool needsDayEnd(QbeOperator op) {
    return op == QbeOperator::Igual || op == QbeOperator::Distinto;
}

QString dayEndName(const QString& param) {
    return param + QStringLiteral("_FIN");
}

// start and end are parameter markers, not values. For Mayor and MenorIgual, build has already
// moved the start to the next day, so "<" and ">=" serve all four one-sided operators. The
// brackets keep the OR of Distinto together when Kquery adds " AND ".
QString dayComparison(const QString& column, QbeOperator op, const QString& start, const QString& end) {
    switch (op) {
    case QbeOperator::Igual:
        return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(column, start, end);
    case QbeOperator::Distinto:
        return QStringLiteral("(%1 < %2 OR %1 >= %3)").arg(column, start, end);
    case QbeOperator::Menor:
    case QbeOperator::MenorIgual:
        return column + QStringLiteral(" < ") + start;
    default:
        return column + QStringLiteral(" >= ") + start;
    }
}

QString comparison(QbeOperator op) {
    switch (op) {
    case QbeOperator::Distinto:
        return QStringLiteral(" <> ");
    case QbeOperator::Menor:
        return QStringLiteral(" < ");
    case QbeOperator::Mayor:
        return QStringLiteral(" > ");
    case QbeOperator::MenorIgual:
        return QStringLiteral(" <= ");
    case QbeOperator::MayorIgual:
        return QStringLiteral(" >= ");
    // Igual lands here; the two LIKE operators do not, since condition returns before it calls
    // this.
    default:
        return QStringLiteral(" = ");
    }
}

} // namespace

TWSDBQbe::TWSDBQbe(QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] { platform::guarded([this] { Ejecutar(); }); });
}

TWSDBQbe::~TWSDBQbe() = default;

SClientDataSet* TWSDBQbe::dataSet() const {
    return dataSet_;
}

// The text is copied because Kquery overwrites the set's command text. Binding the same set again
// after a Kquery would take the added conditions into the base query.
void TWSDBQbe::SetDataset(SClientDataSet* dataSet) {
    dataSet_ = dataSet;
    baseQuery_ = dataSet ? dataSet->commandText() : QString();
    Tag = holdsWhereWord(baseQuery_) ? 1 : 0;
}

SClientDataSet& TWSDBQbe::requireDataSet() const {
    if (!dataSet_)
        throw platform::DatabaseError(QStringLiteral("No hay conjunto de datos asignado"), objectName());
    return *dataSet_;
}

// The fixed condition stays and is still added to the query. Without abrir, an open set keeps its
// rows until the next Kquery.
void TWSDBQbe::Inicializar(bool abrir) {
    criteria_.clear();
    built_ = {};
    if (abrir)
        Kquery(QString());
}

void TWSDBQbe::setFixedCondition(const QString& condition, const platform::ParamList& params) {
    fixedCondition_ = condition.trimmed();
    // Kquery binds each fixed parameter by name, so parameters are dropped when there is no
    // condition to hold their markers.
    fixedParams_ = fixedCondition_.isEmpty() ? platform::ParamList() : params;
}

void TWSDBQbe::Kquery(const QString& condition) {
    SClientDataSet& ds = requireDataSet();
    // Closing comes first because it may raise Abort; the command text is still untouched at this
    // point.
    ds.close();
    QString text = baseQuery_ + condition;
    // condition is appended as it stands, so it must bring its own leading " WHERE " or " AND ".
    // Once a WHERE is present, later parts are joined with " AND ".
    bool hasWhere = Tag != 0 || holdsWhereWord(condition);
    const auto add = [&](const QString& part) {
        text += (hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + part;
        hasWhere = true;
    };
    if (!fixedCondition_.isEmpty())
        add(fixedCondition_);
    for (const QString& part : built_.conditions)
        add(part);
    ds.setCommandText(text);
    for (const platform::ParamList* list : {&fixedParams_, &built_.params})
        for (const platform::Param& p : *list) {
            // Looked up after setCommandText, so the names are sought among the parameters of the
            // new text.
            platform::Param& target = ds.params().paramByName(p.name);
            target.type = p.type;
            target.value = p.value;
        }
    ds.open();
}

QList<QbeField> TWSDBQbe::criteriaFields() const {
    QList<QbeField> list;
    if (!dataSet_)
        return list;
    for (const platform::Field* f : dataSet_->fields()) {
        // Lookup and other non-data fields are not columns of the query, so they cannot stand in
        // its WHERE.
        if (f->fieldKind() != platform::FieldKind::Data || f->dataType() == FieldType::Blob)
            continue;
        if (ExcluirCampos.contains(f->fieldName(), Qt::CaseInsensitive) || !isSqlIdentifier(f->fieldName()))
            continue;
        // A label equal to the field name counts as no label; Titulos is then asked under the
        // upper-case name, with the field name as fallback.
        const QString label = f->displayLabel() == f->fieldName()
                                  ? Titulos.value(f->fieldName().toUpper(), f->fieldName())
                                  : f->displayLabel();
        list.append({f->fieldName(), label, f->dataType()});
    }
    return list;
}

void TWSDBQbe::setCriteria(const QbeCriteria& criteria) {
    // build may throw, so it runs before either member changes; criteria_ and built_ stay a
    // matching pair.
    Built built = build(criteria);
    criteria_ = criteria;
    built_ = std::move(built);
}

void TWSDBQbe::Ejecutar() {
    SClientDataSet& ds = requireDataSet();
    // A closed set has no fields yet: a query that finds no rows brings the columns.
    if (ds.fieldCount() == 0)
        Kquery(Tag != 0 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    TFrmQbe form(criteriaFields(), criteria_, MascaraFecha, window());
    // The result of build is dropped; only whether it raises an error matters here.
    form.validate = [this](const QbeCriteria& typed) { build(typed); };
    if (form.exec() != QDialog::Accepted)
        return;
    const QbeCriteria previous = criteria_;
    setCriteria(form.criteria());
    if (!Refrescar)
        return;
    // On Abort, setCriteria rebuilds built_ as well, so the next Kquery matches the rows still
    // shown. Other errors leave the new criteria in place.
    try {
        Kquery(QString());
    } catch (const platform::Abort&) {
        // The owner kept its rows (Cancel on its question about unsaved changes): so do the criteria.
        setCriteria(previous);
        throw;
    }
}

TWSDBQbe::Built TWSDBQbe::build(const QbeCriteria& criteria) const {
    Built built;
    for (const QbeCriterion& c : criteria) {
        if (!isSqlIdentifier(c.fieldName))
            throw platform::DatabaseError(QStringLiteral("Campo '%1' no válido").arg(c.fieldName),
                                          objectName());
        // Each criterion adds exactly one condition, so size + 1 numbers the parameters QBE1, QBE2
        // and so on without repeats.
        const QString name = QStringLiteral("QBE%1").arg(built.conditions.size() + 1);
        platform::Param value = param(c, name);
        if (isDayComparison(c)) {
            // day keeps the start of the typed day while value may move. For the 5th, Igual binds
            // QBE1 to the 5th and QBE1_FIN to the 6th, both at the day's start; Mayor binds only
            // QBE1, to the 6th, and compares with ">=".
            const QDateTime day = value.value.toDateTime();
            if (fromNextDay(c.op))
                value.value = day.addDays(1);
            if (needsDayEnd(c.op))
                built.params.append({dayEndName(name), c.type, day.addDays(1)});
        }
        built.params.append(value);
        built.conditions.append(condition(c, name));
    }
    return built;
}

QString TWSDBQbe::condition(const QbeCriterion& c, const QString& param) const {
    // A column of a join is named in WHERE by its qualified expression, as the select list gives it.
    const QString source = SqlSelectList::columnSources(baseQuery_).value(c.fieldName.toUpper(), c.fieldName);
    const QString mark = QLatin1Char(':') + param;
    const bool upper = SQLUpperCase && isText(c.type);
    // LIKE needs text, so a number or date column is cast for it; the other operators compare in
    // the column's own type.
    QString column =
        isText(c.type) || !isLike(c.op) ? source : QStringLiteral("CAST(%1 AS VARCHAR(60))").arg(source);
    QString value = mark;
    // UPPER goes around both the column and the marker, so the server folds both sides by the same
    // rules.
    if (upper) {
        column = QStringLiteral("UPPER(%1)").arg(column);
        value = QStringLiteral("UPPER(%1)").arg(mark);
    }
    if (isLike(c.op))
        return column + QStringLiteral(" LIKE ") + value + QStringLiteral(" ESCAPE '!'");
    if (isDayComparison(c))
        return dayComparison(column, c.op, mark, QLatin1Char(':') + dayEndName(param));
    return column + comparison(c.op) + value;
}

platform::Param TWSDBQbe::param(const QbeCriterion& c, const QString& name) const {
    const QString typed = c.valor.trimmed();
    // A pattern is bound as a string whatever the column's type. Text keeps its outer spaces as
    // typed; for other types they are trimmed.
    if (isLike(c.op))
        return {name, FieldType::String, likePattern(isText(c.type) ? c.valor : typed, c.op)};
    switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return {name, c.type, platform::strToInt(typed)};
    case FieldType::Float:
        return {name, c.type, platform::strToFloat(typed)};
    case FieldType::DateTime: {
        const QDate date = QDate::fromString(typed, MascaraFecha);
        if (!date.isValid())
            throw platform::ConversionError(QStringLiteral("'%1' no es una fecha válida").arg(typed),
                                            c.fieldName);
        // build counts whole days from this value, so it must be the day's start.
        return {name, c.type, date.startOfDay()};
    }
    default:
        // An invalid QVariant means that no lookup text matched; the value is then bound as typed,
        // spaces included.
        if (const QVariant code = shownCode(c); code.isValid())
            return {name, c.type, code};
        return {name, c.type, c.valor};
    }
}

// A column the list shows through a lookup (EJE_CUTA "S" as "SI"): the word the clerk sees there stands
// for its code. Any other text is compared as typed.
QVariant TWSDBQbe::shownCode(const QbeCriterion& c) const {
    if (!dataSet_ || isLike(c.op))
        return {};
    for (const platform::Field* f : dataSet_->fields()) {
        // The lookup must be keyed on this one column and its code set must be open; otherwise the
        // next field is tried.
        if (f->fieldKind() != platform::FieldKind::Lookup ||
            f->keyFields().compare(c.fieldName, Qt::CaseInsensitive) != 0 || !f->lookupDataSet() ||
            !f->lookupDataSet()->active())
            continue;
        platform::DataSet& codes = *f->lookupDataSet();
        const platform::Field* key = codes.findField(f->lookupKeyFields());
        const platform::Field* shown = codes.findField(f->lookupResultField());
        if (!key || !shown)
            continue;
        // Compares with textOf, the text as displayed, and returns the raw key value of the first
        // match.
        for (int row = 0; row < codes.recordCount(); ++row)
            if (shown->textOf(codes.valueAt(row, shown))
                    .trimmed()
                    .compare(c.valor.trimmed(), Qt::CaseInsensitive) == 0)
                return codes.valueAt(row, key);
    }
    return {};
}
