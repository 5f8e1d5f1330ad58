/*
 * Adapts a live data set to Qt's item views. Row changes signalled by the source end in sync,
 * mergeRows or appendFetchedRows, which compare the set with rows_, insertRow_ and currentRow_ and
 * turn the difference into the inserts, removals, resets or repaints that Qt expects. rows_ is the
 * count the views have been told, so it changes only between a begin call and its matching end
 * call. shown_ and fields_ run in parallel, one entry per column, and resolveColumns rebuilds
 * both. Edits go from setData through setText to the field, and an error waits in lastError_ for
 * takeError.
 */
#include "platform/controls/DataSetModel.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <utility>

namespace platform {

namespace {

bool isNumeric(FieldType type) {
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float;
}

QString indicatorFor(DataSetState state) {
    switch (state) {
    case DataSetState::Edit:
        return QStringLiteral("I");
    case DataSetState::Insert:
        return QStringLiteral("*");
    default:
        return QStringLiteral("\u25BA");
    }
}

} // namespace

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() = default;

// Asked from the source every time, so a set exchanged on the source is picked up at the next
// notification.
DataSet* DataSetModel::dataSet() const {
    return source_ ? source_->dataSet() : nullptr;
}

void DataSetModel::setDataSource(DataSource* source) {
    if (source_ == source)
        return;
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    connectSource();
    beginResetModel();
    resolveColumns();
    rows_ = currentRowCount();
    const DataSet* ds = dataSet();
    insertRow_ = ds && ds->active() ? ds->insertRow() : -1;
    currentRow_ = ds && ds->active() ? ds->currentRow() : -1;
    endResetModel();
}

void DataSetModel::connectSource() {
    if (!source_)
        return;
    connections_ << connect(source_, &DataSource::rowsFetched, this, &DataSetModel::appendFetchedRows)
                 << connect(source_, &DataSource::dataSetChanged, this, &DataSetModel::sync)
                 << connect(source_, &DataSource::rowsMerged, this, &DataSetModel::mergeRows)
                 << connect(source_, &DataSource::stateChanged, this, &DataSetModel::sync)
                 << connect(source_, &DataSource::recordChanged, this,
                            [this] {
                                // A write can change calculated and lookup columns too: repaint the whole
                                // row.
                                const DataSet* ds = dataSet();
                                const int row = ds ? ds->currentRow() : -1;
                                if (row >= 0 && row < rows_ && !shown_.isEmpty())
                                    Q_EMIT dataChanged(index(row, 0), index(row, int(shown_.size()) - 1));
                            })
                 << connect(source_, &QObject::destroyed, this, [this] { setDataSource(nullptr); });
}

void DataSetModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    declared_ = columns;
    resolveColumns();
    endResetModel();
}

void DataSetModel::setReadOnly(bool on) {
    if (readOnly_ == on)
        return;
    readOnly_ = on;
    // Qt has no signal for changed item flags, so dataChanged over all cells stands in for one.
    if (rows_ > 0 && !shown_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1), {});
}

Field* DataSetModel::fieldAt(int column) const {
    return column >= 0 && column < fields_.size() ? fields_.at(column).data() : nullptr;
}

// A null field gives -1 rather than the first unresolved column, since fields_ holds null for
// those.
int DataSetModel::columnOf(const Field* field) const {
    for (int c = 0; c < fields_.size(); ++c)
        if (field && fields_.at(c) == field)
            return c;
    return -1;
}

// Fields are looked up by name again at each notification: opening a set can replace its fields.
bool DataSetModel::resolveColumns() {
    const DataSet* ds = dataSet();
    QList<GridColumn> shown = declared_;
    if (shown.isEmpty() && ds) {
        for (Field* f : ds->fields())
            if (f->visible())
                shown.append(GridColumn{f->fieldName(), {}, 0, false});
    }
    QList<QPointer<Field>> fields;
    // A name the set does not know leaves a null entry, which keeps fields_ aligned with shown_;
    // such a column is still shown, with empty cells.
    for (const GridColumn& c : shown)
        fields.append(ds ? ds->findField(c.fieldName) : nullptr);
    // Only the count and the field objects are compared: a new title or width alone does not count
    // as a change, while a field replaced under the same name does.
    const bool changed = shown.size() != shown_.size() || fields != fields_;
    shown_ = shown;
    fields_ = fields;
    return changed;
}

int DataSetModel::currentRowCount() const {
    const DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return 0;
    // The row being inserted is counted on top of the records: 5 records and an insert at row 2
    // give 6.
    return ds->recordCount() + (ds->insertRow() >= 0 ? 1 : 0);
}

void DataSetModel::sync() {
    QScopedValueRollback guard(following_, true);
    const bool columnsChanged = resolveColumns();
    const DataSet* ds = dataSet();
    const bool active = ds && ds->active();
    const int rows = currentRowCount();
    const int insertRow = active ? ds->insertRow() : -1;
    const int current = active ? ds->currentRow() : -1;
    const int oldCurrent = currentRow_;
    currentRow_ = current;

    // With 5 rows shown, beginning an insert at row 2 gives 6 rows and counts as started.
    // Cancelling goes back to 5 with insertRow -1, which is dropped and removes row 2. When
    // posting turns the new row into a record, the count stays 6 and same holds, so the views keep
    // their rows and only repaint. Whatever fits none of the three, changed columns included,
    // resets the model.
    const bool started = !columnsChanged && insertRow >= 0 && insertRow_ < 0 && rows == rows_ + 1;
    const bool dropped = !columnsChanged && insertRow < 0 && insertRow_ >= 0 && rows == rows_ - 1;
    const bool same = !columnsChanged && rows == rows_ && (insertRow == insertRow_ || insertRow < 0);
    if (started) {
        beginInsertRows({}, insertRow, insertRow);
        rows_ = rows;
        insertRow_ = insertRow;
        endInsertRows();
    } else if (dropped) {
        beginRemoveRows({}, insertRow_, insertRow_);
        rows_ = rows;
        insertRow_ = insertRow;
        endRemoveRows();
    } else if (!same) {
        beginResetModel();
        rows_ = rows;
        insertRow_ = insertRow;
        endResetModel();
        // A reset makes the views read everything again, so the repaints below would add nothing.
        return;
    }
    insertRow_ = insertRow;
    if (rows_ == 0 || shown_.isEmpty())
        return;
    // Only the visible part of a view repaints, so this stays cheap for large sets.
    Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(shown_.size()) - 1);
    // The indicator leaves one row and appears on another; oldCurrent can lie past the end by now,
    // hence the range test.
    for (int row : {oldCurrent, current})
        if (row >= 0 && row < rows_)
            Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

// Rows read again in place: each row that left or came is told on its own, so the view keeps its
// current row and its scroll position.
void DataSetModel::mergeRows(const QList<int>& removed, const QList<int>& inserted) {
    QScopedValueRollback guard(following_, true);
    // Each index counts against the rows left by the removals before it: to drop rows 2 and 5 of a
    // table, the list must read 5, 2 or 2, 4.
    for (int row : removed) {
        if (row < 0 || row >= rows_)
            continue;
        beginRemoveRows({}, row, row);
        --rows_;
        endRemoveRows();
    }
    // An index equal to rows_ is accepted here, unlike in the removals, because it appends a row.
    for (int row : inserted) {
        if (row < 0 || row > rows_)
            continue;
        beginInsertRows({}, row, row);
        ++rows_;
        endInsertRows();
    }
    const DataSet* ds = dataSet();
    // A skipped index can leave the total different from the set's; sync then settles it, if need
    // be with a reset. Its own guard puts following_ back to true, and the guard of this method
    // restores the earlier value.
    if (rows_ != currentRowCount()) {
        sync();
        return;
    }
    insertRow_ = ds && ds->active() ? ds->insertRow() : -1;
    currentRow_ = ds && ds->active() ? ds->currentRow() : -1;
    if (rows_ == 0 || shown_.isEmpty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, int(shown_.size()) - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// Rows that arrive after the first packet go below the others: the view keeps its place.
void DataSetModel::appendFetchedRows() {
    const int rows = currentRowCount();
    if (rows <= rows_) {
        sync();
        return;
    }
    // The last index is inclusive: with 50 rows shown and 80 now held, rows 50 to 79 are
    // announced.
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    const DataSet* ds = dataSet();
    return !parent.isValid() && ds && ds->active() && !ds->allRowsFetched();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    DataSet* ds = dataSet();
    if (!canFetchMore(parent))
        return;
    // Called from the view's layout: a failing fetch is reported once that is over.
    QTimer::singleShot(0, ds, [ds = QPointer<DataSet>(ds)] {
        // The set is also the timer's context object, so the call is dropped if the set is
        // destroyed first. The record count is read when the timer fires, which takes in rows that
        // arrived meanwhile.
        if (ds)
            guarded([&] { ds->fetchUpTo(ds->recordCount()); });
    });
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    const Field* f = fieldAt(index.column());
    DataSet* ds = dataSet();
    // An invalid index has column -1, so it ends here through the null field.
    if (!f || !ds || index.row() >= rows_)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue<Qt::Alignment>(
            (isNumeric(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    try {
        return f->textOf(ds->valueAt(index.row(), f));
    } catch (...) {
        // A failing calculation must not escape into painting: report it once the paint is over.
        QTimer::singleShot(
            0, ds, [error = std::current_exception()] { guarded([&] { std::rethrow_exception(error); }); });
        return {};
    }
}

void DataSetModel::setText(const QModelIndex& index, const QString& text) {
    DataSet* ds = dataSet();
    Field* f = fieldAt(index.column());
    if (!ds || !f)
        throw DatabaseError(QStringLiteral("La columna no tiene un campo del conjunto de datos"));
    // Checked before edit(), so a refused write does not put the set into edit. source_ cannot be
    // null below, because the set was obtained through it.
    if (index.row() != ds->currentRow())
        throw DatabaseError(QStringLiteral("Solo se puede modificar el registro actual"), ds->objectName());
    source_->edit();
    f->setAsString(text);
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole)
        return false;
    try {
        setText(index, value.toString());
        return true;
    } catch (...) {
        // Exceptions must not pass through Qt's event handling, so the error is kept until
        // takeError collects it or the next failure replaces it; a successful write does not clear
        // it.
        lastError_ = std::current_exception();
        return false;
    }
}

std::exception_ptr DataSetModel::takeError() {
    return std::exchange(lastError_, nullptr);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Field* f = fieldAt(index.column());
    // Judged by column only: cells outside the current row are reported editable too, and setText
    // turns down a write to them.
    if (!readOnly_ && f && f->fieldKind() != FieldKind::Calculated)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        const DataSet* ds = dataSet();
        const bool marked = ds && ds->active() && ds->rowMarked(section);
        if (role == Qt::ToolTipRole)
            return marked ? QStringLiteral("Cambió en otra estación de trabajo") : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        // A marked current row in edit shows "I!", any other marked row just "!", and the
        // remaining rows an empty text.
        const QString indicator = ds && section == currentRow_ ? indicatorFor(ds->state()) : QString();
        return marked ? indicator + QLatin1Char('!') : indicator;
    }
    if (role != Qt::DisplayRole)
        return {};
    if (section < 0 || section >= shown_.size())
        return {};
    if (!shown_.at(section).title.isEmpty())
        return shown_.at(section).title;
    // Without a declared title the field's label serves, and without a field the bare name, so an
    // unresolved column can still be recognised.
    const Field* f = fieldAt(section);
    return f ? f->displayLabel() : shown_.at(section).fieldName;
}

} // namespace platform
