/*
 * Holds a table in memory: the rows read, a list of the row indexes that pass the filter, a cursor
 * into that list and a separate buffer for the row being edited or inserted. Opening loads a first
 * packet and further ones follow on demand or from the event loop; they are appended to the rows,
 * filtered and announced to the attached sources. Field reads go to the buffer while there is one,
 * and post() carries it into the rows, where status, original values and a sequence number form
 * the change log that delta() turns into updates. Moves, filtering and deletion settle or drop a
 * pending edit before they touch the cursor. Merging fresh rows keeps local changes and finds the
 * cursor again by row address, not by position.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/FilterExpression.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace platform {

// Rows are held by unique_ptr, so a Row* stays good while rows_ is reordered or grows; the merge
// and placeInOrder rely on that to find the cursor's row again. The edit buffer is a Row too, a
// copy of the stored one or a new one.
struct DataSet::Row {
    enum class Status { Unchanged, Inserted, Modified };
    QVector<QVariant> values;   // one per packet column
    QVector<QVariant> original; // values as read; kept from the first change of a read row on
    QVector<QVariant> calc;     // calculated fields, valid while calcValid
    Status status = Status::Unchanged;
    bool calcValid = false;
    bool marked = false;
    quint64 changeSeq = 0; // order of the user's changes, for the save
};

namespace {
// One counter serves all data sets, and just the relative order of its numbers counts. The
// increment is not synchronised, so callers stay on one thread.
quint64 nextChangeSeq() {
    static quint64 seq = 0;
    return ++seq;
}

using Key = QVector<QVariant>;

// Compares column by column, a null before any value: {null, 5} goes before {1, 2}, and {1, 2}
// before {1, 3}. A pair that is equal or has no order leaves the decision to the next column. Of
// keys of different length only the shared columns count, so {1} and {1, 2} are equal here.
bool keyLess(const Key& a, const Key& b) {
    for (int i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].isNull() != b[i].isNull())
            return a[i].isNull();
        const QPartialOrdering order = QVariant::compare(a[i], b[i]);
        if (order == QPartialOrdering::Less)
            return true;
        if (order == QPartialOrdering::Greater)
            return false;
    }
    return false;
}

// Puts `arriving`, in key order, among `rows` in one walk: each before the first row that `ordersAfter`
// (the row's index, the arriving key) says orders after it, the rest at the end. Placing rows read or
// saved so gives the order a list read by that key shows, a row after the rows equal to it.
template <class RowPtr, class OrdersAfter>
std::vector<RowPtr> placeByKey(std::vector<RowPtr>& rows, std::vector<std::pair<Key, RowPtr>>& arriving,
                               OrdersAfter ordersAfter) {
    // With row keys 10, 20, 30 and arriving 20, 25 the result is 10, 20, the new 20, 25, 30. Only
    // the first arriving key still waiting is tested, so `arriving` must be sorted already.
    std::vector<RowPtr> placed;
    placed.reserve(rows.size() + arriving.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Asked before rows[i] is moved out, because the callers' test reads that very element.
        // The elements before i are null by then, so the test may look at no other index than its
        // own.
        while (next < arriving.size() && ordersAfter(i, arriving[next].first))
            placed.push_back(std::move(arriving[next++].second));
        placed.push_back(std::move(rows[i]));
    }
    while (next < arriving.size())
        placed.push_back(std::move(arriving[next++].second));
    return placed;
}

// Whole numbers go as their bytes: the keys of a long list are built twice per merge.
QByteArray keyText(const Key& key) {
    // Builds a hash key that keeps columns apart: a null is a single zero byte, a whole number has
    // a fixed length, and text ends in a separator, so {"ab", "c"} and {"a", "bc"} differ. An
    // empty text still has its tag and separator and is not taken for a null.
    QByteArray text;
    for (const QVariant& v : key) {
        if (v.isNull()) {
            text.append('\0');
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::LongLong: {
            // Widened first, so that an Int 7 on one side and a LongLong 7 on the other give the
            // same bytes and match.
            const qlonglong n = v.toLongLong();
            text.append('n').append(reinterpret_cast<const char*>(&n), sizeof n);
            break;
        }
        default:
            text.append('t').append(v.toString().toUtf8()).append('\x1f');
        }
    }
    return text;
}

} // namespace

DataSet::DataSet(QObject* parent)
    : QObject(parent) {}

DataSet::~DataSet() {
    // The sources are not owned and may live on. Their pointer is cleared directly, without a
    // notification, as the data set is already going away.
    for (DataSource* s : std::as_const(sources_))
        s->dataSet_ = nullptr;
    // Fields are children; make sure they do not reach back while being destroyed.
    for (Field* f : std::as_const(fields_))
        f->detachFromDataSet();
    fields_.clear();
}

// ---------------------------------------------------------------- fields

Field* DataSet::findField(const QString& name) const {
    // Blanks around the name and its case do not count. Null is the answer for an unknown name;
    // fieldByName raises instead, so its callers need no check.
    const QString wanted = name.trimmed();
    for (Field* f : fields_)
        if (f->fieldName().compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field* DataSet::fieldByName(const QString& name) const {
    if (Field* f = findField(name))
        return f;
    throw DatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(name), objectName());
}

QVariant DataSet::lookup(const QString& keyFields, const QVariant& keyValue,
                         const QString& resultField) const {
    // Lookup lists are often other data sets, so this must leave their cursor alone: it walks the
    // stored rows, those hidden by the filter included, and returns the first match. Packets not
    // read yet are not fetched, and neither an edit buffer nor a deleted row is seen.
    if (!active() || keyValue.isNull())
        return {};
    const Field* key = findField(keyFields);
    const Field* result = findField(resultField);
    if (!key || !result)
        return {};
    for (const auto& row : rows_) {
        const QVariant v = const_cast<DataSet*>(this)->valueInRow(*row, key);
        // Both sides are compared as the key field shows them, after the wanted value is converted
        // to its type, so the number 5 and the text "5" can meet.
        if (!v.isNull() && key->textOf(v) == key->textOf(key->convert(keyValue)))
            return const_cast<DataSet*>(this)->valueInRow(*row, result);
    }
    return {};
}

QVector<ColumnInfo> DataSet::declaredColumns() const {
    QVector<ColumnInfo> columns;
    for (const Field* f : fields_)
        if (f->fieldKind() == FieldKind::Data)
            columns.append({f->fieldName(), f->dataType(), f->size()});
    return columns;
}

DataPacket DataSet::fetchPacket() {
    return {declaredColumns(), {}};
}

std::vector<QVector<QVariant>> DataSet::fetchMoreRows(bool /*all*/) {
    // An empty answer is what makes fetchOnePacket stop the reading for good.
    setMoreRowsPending(false);
    return {};
}

// ---------------------------------------------------------------- open and close

void DataSet::open() {
    if (active())
        return;
    fire(beforeOpen);
    // Cleared before the fetch, not after it: whether more rows are to come is settled while the
    // first packet is read, and the tests below rely on it.
    morePending_ = false;
    loadPacket(fetchPacket());
    if (visible_.empty() && morePending_) {
        // A first packet that the filter hides whole: read on until a row shows or none is left.
        fetchUpTo(0);
        // loadPacket found nothing visible and left the cursor at -1 with eof_ set; both are put
        // right now that a row shows.
        if (!visible_.empty()) {
            setCurrent(0);
            eof_ = false;
        }
    }
    fire(afterOpen);
    if (!visible_.empty())
        fire(afterScroll);
    if (morePending_)
        fetchWhileIdle();
}

void DataSet::createDataSet() {
    if (active())
        return;
    fire(beforeOpen);
    // The qualified call takes the empty packet of this class, even where a derived class fetches
    // from a provider, so the set opens with its declared columns and no rows.
    loadPacket(DataSet::fetchPacket());
    fire(afterOpen);
}

void DataSet::close() {
    if (!active())
        return;
    fire(beforeClose);
    // Nothing is posted or saved here: a pending edit and the whole change log go. A caller that
    // wants the changes must take delta() before closing.
    editBuffer_.reset();
    insertAt_ = -1;
    modified_ = false;
    rows_.clear();
    deleted_.clear();
    visible_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    morePending_ = false;
    dropDynamicFields();
    setState(DataSetState::Inactive);
    notifyDataSetChanged();
    fire(afterClose);
}

void DataSet::dropDynamicFields() {
    // The member list is emptied before the first delete, so that code reached from a field's
    // destruction finds no dying field in it. Fields declared beforehand are not in this list and
    // survive a close.
    const QList<Field*> dynamic = dynamicFields_;
    dynamicFields_.clear();
    for (Field* f : dynamic)
        delete f;
    columns_.clear();
}

// Maps each field to its place in a row. For fields ID (data), TOTAL (calculated), NAME (data) and
// packet columns NAME, ID, dataColumn_ becomes {1, -1, 0} and calcSlot_ {-1, 0, -1}. Fields are
// made from the packet when no data field is declared; one declared data field is enough to
// prevent that, and the columns without a field then just travel in the row values.
void DataSet::bindFields(const QVector<ColumnInfo>& columns) {
    const bool declared = std::any_of(fields_.begin(), fields_.end(),
                                      [](const Field* f) { return f->fieldKind() == FieldKind::Data; });
    if (!declared)
        for (const ColumnInfo& c : columns)
            dynamicFields_.append(new Field(this, c.name, c.type, c.size));
    dataColumn_ = QVector<int>(fields_.size(), -1);
    calcSlot_ = QVector<int>(fields_.size(), -1);
    calcCount_ = 0;
    for (int i = 0; i < fields_.size(); ++i) {
        const Field* f = fields_[i];
        if (f->fieldKind() == FieldKind::Calculated) {
            calcSlot_[i] = calcCount_++;
            continue;
        }
        if (f->fieldKind() != FieldKind::Data)
            continue;
        dataColumn_[i] = columnIndex(columns, f->fieldName());
        if (dataColumn_[i] < 0) {
            // The name is copied first because dropDynamicFields deletes fields. The failed open
            // then leaves no made-up fields and no columns behind.
            const QString name = f->fieldName();
            dropDynamicFields();
            throw DatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(name), objectName());
        }
    }
    columns_ = columns;
}

// Brings values to the declared fields' types once, where the provider's type differs.
void DataSet::convertToFieldTypes(std::vector<QVector<QVariant>>& rows) const {
    // Needs dataColumn_ and columns_ as bindFields left them, and rows with one value per column,
    // since values[c] is not bounds checked. Columns whose types already agree are skipped whole,
    // which spares most of the work on a long list.
    for (int i = 0; i < fields_.size(); ++i) {
        const int c = dataColumn_[i];
        if (c < 0 || columns_[c].type == fields_[i]->dataType())
            continue;
        for (auto& values : rows) {
            try {
                values[c] = fields_[i]->convert(values[c]);
            } catch (const ConversionError&) {
                // Keep what the server sent; reading it shows it as it came.
            }
        }
    }
}

// Takes the values as rows at the end, in the declared fields' types.
void DataSet::appendRows(std::vector<QVector<QVariant>>& values) {
    convertToFieldTypes(values);
    rows_.reserve(rows_.size() + values.size());
    for (auto& rowValues : values) {
        auto row = std::make_unique<Row>();
        row->values = std::move(rowValues);
        rows_.push_back(std::move(row));
    }
}

bool DataSet::fetchOnePacket(bool all) {
    // True means rows came, even if the filter hides them all; that is why callers loop on their
    // own condition. If the read raises, morePending_ stays set and a later move tries again.
    if (!morePending_ || !active())
        return false;
    std::vector<QVector<QVariant>> fetched = fetchMoreRows(all);
    if (fetched.empty()) {
        morePending_ = false;
        return false;
    }
    // Appending leaves the earlier indexes as they were, so only the rows from here on go through
    // the filter and the cursor needs no change.
    const int first = int(rows_.size());
    appendRows(fetched);
    addVisibleFrom(first);
    for (DataSource* source : sources_)
        source->notifyRowsFetched();
    if (morePending_)
        fetchWhileIdle();
    return true;
}

// One packet per turn of the event loop, so the first screen shows and stays usable meanwhile. A
// packet that fails is told once and the idle reading stops; a move that needs rows then reads them
// (raising to its caller) and, once that works, the idle reading goes on.
void DataSet::fetchWhileIdle() {
    // Each packet read asks for the next one, also when a move did the reading. The flag keeps all
    // these requests down to one pending turn.
    if (idleFetchScheduled_)
        return;
    idleFetchScheduled_ = true;
    // Whatever open is current when the turn comes reads its next packet; a packet read schedules
    // the one after it.
    QTimer::singleShot(0, this, [this] { readWhenArrived(); });
}

// The next packet is sent a turn before it is read: what the clerk does meanwhile goes first, and its
// reads go behind the packet on the link instead of after its answer.
void DataSet::readWhenArrived() {
    // Starts as true so that an error, a closed set or nothing left to read all go on to
    // fetchOnePacket, which raises the error or returns at once.
    bool arrived = true;
    try {
        arrived = !morePending_ || !active() || nextPacketArrived();
    } catch (...) {
        // The read itself tells what went wrong, once.
    }
    // The flag stays set while waiting, so no second chain of timers starts beside this one.
    if (!arrived) {
        QTimer::singleShot(0, this, [this] { readWhenArrived(); });
        return;
    }
    // Must be cleared before the read: fetchOnePacket calls fetchWhileIdle for the next packet,
    // which would return at once with the flag still set, and the reading would end after one
    // packet.
    idleFetchScheduled_ = false;
    guarded([this] { fetchOnePacket(); });
}

void DataSet::fetchAllRows() {
    // One read for the rest, whatever its size.
    while (morePending_ && active())
        fetchOnePacket(true);
}

void DataSet::fetchUpTo(int row) {
    // `row` is a position among the visible rows. With 50 of them, packets of 50 that all pass the
    // filter and row 120, two packets are read, giving 150. A negative row reads nothing, and 0
    // reads until something shows.
    while (row >= int(visible_.size()) && morePending_ && active())
        fetchOnePacket();
}

void DataSet::loadPacket(DataPacket packet) {
    // Comes first because it can raise on a missing column and because appendRows needs its maps
    // to convert the values.
    bindFields(packet.columns);
    rows_.clear();
    appendRows(packet.rows);
    deleted_.clear();
    editBuffer_.reset();
    insertAt_ = -1;
    modified_ = false;
    // The state changes before the filter runs: a filter on a calculated field fires onCalcFields,
    // and its reads through readField give nothing while the set is inactive.
    setState(DataSetState::Browse);
    rebuildVisible();
    current_ = visible_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.empty();
    if (current_ >= 0)
        ensureCalculated(*rows_[visible_[current_]]);
    notifyDataSetChanged();
}

// ---------------------------------------------------------------- reading and writing fields

DataSet::Row* DataSet::activeRow() const {
    // The order matters. During onCalcFields the handler must see the row being calculated, which
    // may be any row; otherwise a pending edit hides the stored row, and the cursor's row comes
    // last.
    if (calcTarget_)
        return calcTarget_;
    if (editBuffer_)
        return editBuffer_.get();
    if (current_ >= 0 && current_ < int(visible_.size()))
        return rows_[visible_[current_]].get();
    return nullptr;
}

QVariant DataSet::valueInRow(Row& row, const Field* field) {
    const int i = field->index();
    // A field added after the set was opened has no entry in the maps yet and reads as null.
    if (i < 0 || i >= dataColumn_.size())
        return {};
    switch (field->fieldKind()) {
    case FieldKind::Data:
        return row.values.value(dataColumn_[i]);
    case FieldKind::Calculated:
        // While onCalcFields runs for this same row, a calculated field gives what the handler has
        // set so far instead of starting the calculation again.
        if (calcTarget_ != &row)
            ensureCalculated(row);
        return row.calc.value(calcSlot_[i]);
    case FieldKind::Lookup: {
        const DataSet* source = field->lookupDataSet();
        const Field* key = findField(field->keyFields());
        if (!source || !key)
            return {};
        // The key is read from this same row, not from the cursor's, so lookup fields are right
        // for every row a list paints. A null key ends in a null result.
        return source->lookup(field->lookupKeyFields(), valueInRow(row, key), field->lookupResultField());
    }
    }
    return {};
}

QVariant DataSet::valueBeforeEdit(const Field* field) const {
    if (!field || field->dataSet() != this || field->fieldKind() != FieldKind::Data ||
        state_ == DataSetState::Insert || current_ < 0 || current_ >= int(visible_.size()))
        return {};
    // Reads the stored row past the edit buffer, so during an edit it still gives the last posted
    // value. A row being inserted has none.
    return rows_[visible_[current_]]->values.value(dataColumn_.value(field->index(), -1));
}

QVariant DataSet::readField(const Field* field) const {
    Row* row = activeRow();
    if (!row || !active())
        return {};
    return const_cast<DataSet*>(this)->valueInRow(*row, field);
}

void DataSet::writeField(Field* field, const QVariant& value) {
    if (!active())
        throw DatabaseError(QStringLiteral("El conjunto de datos está cerrado"), objectName());
    const int i = field->index();
    // Within onCalcFields only calculated fields take a value; writes to other fields are dropped
    // without an error, and the edit state does not matter.
    if (calcTarget_) {
        if (field->fieldKind() == FieldKind::Calculated)
            calcTarget_->calc[calcSlot_[i]] = field->convert(value);
        return;
    }
    requireEditing("modificar un campo");
    switch (field->fieldKind()) {
    case FieldKind::Calculated:
        throw DatabaseError(
            QStringLiteral("El campo calculado '%1' no se puede modificar").arg(field->fieldName()),
            objectName());
    case FieldKind::Lookup: {
        // Writing a lookup field picks the lookup row whose result is the value and writes its key.
        Field* key = fieldByName(field->keyFields());
        DataSet* source = field->lookupDataSet();
        if (!source)
            return;
        // The lookup runs in reverse, from the result field to the key field. A value found in no
        // row gives null, which is then written to the key.
        const QVariant k = source->lookup(field->lookupResultField(), value, field->lookupKeyFields());
        key->setValue(k);
        return;
    }
    case FieldKind::Data:
        break;
    }
    // Converting and checking the size come before the buffer is touched, so a refused value
    // leaves the row and modified_ as they were.
    const QVariant converted = field->convert(value);
    field->requireFits(converted);
    editBuffer_->values[dataColumn_[i]] = converted;
    modified_ = true;
    // Calculated fields are brought up to date before anyone is told, so that the sources and the
    // onChange handler read totals that fit the new value.
    editBuffer_->calcValid = false;
    calculate(*editBuffer_);
    notifyRecordChanged(field);
    if (field->onChange)
        field->onChange(*field);
}

void DataSet::ensureCalculated(Row& row) const {
    if (!row.calcValid)
        calculate(row);
}

void DataSet::calculate(Row& row) const {
    // Sized before the event, so the handler can store into each slot by index; slots it does not
    // set stay null. calcTarget_ redirects all field reads and writes to this row and is put back
    // even when the handler raises, or later reads would stay on this row.
    row.calc = QVector<QVariant>(calcCount_);
    row.calcValid = true; // names stay empty when the event fails
    if (!onCalcFields || calcCount_ == 0 || calcTarget_)
        return;
    Row* previous = calcTarget_;
    calcTarget_ = &row;
    try {
        onCalcFields(*const_cast<DataSet*>(this));
    } catch (...) {
        calcTarget_ = previous;
        throw;
    }
    calcTarget_ = previous;
}

QVariant DataSet::valueAt(int row, const Field* field) {
    if (!active() || !field)
        return {};
    // A row being inserted takes one position in the view that visible_ does not know. With
    // insertAt_ 2, view row 2 is the buffer and view row 3 is visible_[2]. rowAtView and viewRows
    // count the same way.
    if (state_ == DataSetState::Insert) {
        if (row == insertAt_)
            return valueInRow(*editBuffer_, field);
        if (row > insertAt_)
            --row;
    } else if (state_ == DataSetState::Edit && row == current_) {
        return valueInRow(*editBuffer_, field);
    }
    if (row < 0 || row >= int(visible_.size()))
        return {};
    return valueInRow(*rows_[visible_[row]], field);
}

// ---------------------------------------------------------------- cursor

void DataSet::setCurrent(int row) {
    // Moves silently: notifying and the bof_ and eof_ flags are left to the caller. The index must
    // be -1 or valid in visible_.
    current_ = row;
    if (current_ >= 0)
        ensureCalculated(*rows_[visible_[current_]]);
}

void DataSet::scrollTo(int row, bool alwaysNotify) {
    if (!alwaysNotify && row == current_)
        return;
    // Fired while the cursor is still on the old row; a handler that raises here keeps it there.
    // The sources hear of the move before afterScroll does.
    fire(beforeScroll);
    setCurrent(row);
    notifyDataSetChanged();
    fire(afterScroll);
}

void DataSet::first() {
    requireActive();
    checkBrowseMode();
    fetchUpTo(0);
    const int target = visible_.empty() ? -1 : 0;
    fire(beforeScroll);
    setCurrent(target);
    bof_ = true;
    eof_ = visible_.empty();
    notifyDataSetChanged();
    fire(afterScroll);
}

void DataSet::last() {
    requireActive();
    checkBrowseMode();
    fetchAllRows();
    const int target = int(visible_.size()) - 1;
    fire(beforeScroll);
    setCurrent(target);
    eof_ = true;
    bof_ = visible_.empty();
    notifyDataSetChanged();
    fire(afterScroll);
}

void DataSet::next() {
    requireActive();
    checkBrowseMode();
    // Lets a walk cross packet borders unnoticed. eof_ is set by the attempt to pass the last row,
    // not by reaching it: with three rows, next() on the third stays there and sets eof_, so a
    // loop until eof_ handles each row once.
    fetchUpTo(current_ + 1);
    if (current_ + 1 >= int(visible_.size())) {
        eof_ = true;
        return;
    }
    bof_ = eof_ = false;
    scrollTo(current_ + 1, true);
}

void DataSet::prior() {
    requireActive();
    checkBrowseMode();
    if (current_ <= 0) {
        bof_ = true;
        return;
    }
    bof_ = eof_ = false;
    scrollTo(current_ - 1, true);
}

void DataSet::moveTo(int row) {
    requireActive();
    checkBrowseMode();
    // A position that does not exist even after reading is ignored and the cursor stays, but a
    // pending edit has been posted or cancelled by then.
    fetchUpTo(row);
    if (row < 0 || row >= int(visible_.size()) || row == current_)
        return;
    bof_ = eof_ = false;
    scrollTo(row, true);
}

bool DataSet::locate(const QString& fieldName, const QVariant& value, LocateOptions options) {
    requireActive();
    checkBrowseMode();
    // Searches from the first visible row whatever the cursor, so all rows must be there. Without
    // a match the cursor does not move. A null never matches in a column that is not text, and
    // partialKey and case count for text alone.
    fetchAllRows();
    const Field* f = fieldByName(fieldName);
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QVariant wanted;
    QString wantedText;
    if (f->isTextual()) {
        wantedText = value.toString();
    } else {
        try {
            wanted = f->convert(value);
        } catch (const ConversionError&) {
            return false;
        }
    }
    for (int r = 0; r < int(visible_.size()); ++r) {
        const QVariant v = valueInRow(*rows_[visible_[r]], f);
        bool match = false;
        if (f->isTextual()) {
            const QString text = v.toString();
            match = options.partialKey ? text.startsWith(wantedText, cs) : text.compare(wantedText, cs) == 0;
        } else if (!v.isNull() && !wanted.isNull()) {
            match = f->textOf(v) == f->textOf(wanted);
        }
        if (match) {
            if (r != current_) {
                bof_ = eof_ = false;
                scrollTo(r, true);
            }
            return true;
        }
    }
    return false;
}

// Moves one visible row to where its key belongs and returns its new position. Keys 10, 30, 20
// with row 2 give 10, 20, 30 and the answer 1. The other rows are not sorted, so they should be in
// this order already.
int DataSet::placeInOrder(int row, const QStringList& orderFields) {
    requireActive();
    if (row < 0 || row >= int(visible_.size()) || (state_ == DataSetState::Edit && row == current_))
        return row;
    QList<const Field*> order;
    // Names are resolved before any row is taken out, so an unknown one raises with the list
    // untouched.
    for (const QString& name : orderFields)
        order.append(fieldByName(name));
    const auto keyOf = [&](Row& r) {
        Key key;
        for (const Field* f : std::as_const(order))
            key.append(valueInRow(r, f));
        return key;
    };
    // What the cursor and an insert are on, by row, so that they stay there.
    Row* current = current_ >= 0 ? rows_[visible_[current_]].get() : nullptr;
    Row* insertBefore = state_ == DataSetState::Insert && insertAt_ < int(visible_.size())
                            ? rows_[visible_[insertAt_]].get()
                            : nullptr;
    // Placed among the other visible rows: what the filter hides has no say.
    const int from = visible_[row];
    std::vector<bool> shown(rows_.size());
    for (int i : visible_)
        shown[size_t(i)] = true;
    // After this, shown[i] and rows_[i] speak of the same row again, as rows_ loses the same
    // element below.
    shown.erase(shown.begin() + from);
    Row* moving = rows_[size_t(from)].get();
    std::vector<std::pair<Key, std::unique_ptr<Row>>> placing;
    placing.emplace_back(keyOf(*moving), std::move(rows_[size_t(from)]));
    rows_.erase(rows_.begin() + from);
    rows_ = placeByKey(rows_, placing, [&](std::size_t i, const Key& key) {
        return shown[i] && keyLess(key, keyOf(*rows_[i]));
    });
    // The other rows keep their order among themselves, so the row back in its old slot means
    // nothing changed: visible_ still holds and nobody needs telling.
    if (rows_[size_t(from)].get() == moving)
        return row;
    rebuildVisible();
    const auto positionOf = [this](const Row* wanted, int otherwise) {
        for (int r = 0; r < int(visible_.size()); ++r)
            if (rows_[visible_[r]].get() == wanted)
                return r;
        return otherwise;
    };
    // Positions are found again by address. With no row after the insert, insertBefore is null,
    // matches none and the insert stays at the end.
    if (current)
        current_ = positionOf(current, current_);
    if (state_ == DataSetState::Insert)
        insertAt_ = positionOf(insertBefore, int(visible_.size()));
    notifyDataSetChanged();
    return positionOf(moving, row);
}

// ---------------------------------------------------------------- editing

void DataSet::startInsert(int position) {
    requireActive();
    checkBrowseMode();
    fire(beforeInsert);
    fire(beforeScroll);
    if (position < 0)
        position = 0;
    // Limited only now, since settling the previous edit and the two events may have changed the
    // number of visible rows. The cursor itself stays put during an insert, which is what cancel()
    // returns to.
    position = std::min(position, int(visible_.size()));
    editBuffer_ = std::make_unique<Row>();
    editBuffer_->values = QVector<QVariant>(columns_.size());
    editBuffer_->status = Row::Status::Inserted;
    insertAt_ = position;
    setState(DataSetState::Insert);
    try {
        // Runs in insert state so that the handler can write default values. If it raises, the
        // half-made row is taken back and the set browses again.
        fire(onNewRecord);
    } catch (...) {
        editBuffer_.reset();
        insertAt_ = -1;
        modified_ = false;
        setState(DataSetState::Browse);
        notifyDataSetChanged();
        throw;
    }
    // Defaults written by onNewRecord do not count as changes: a new row the user never touched is
    // then cancelled, not posted, by checkBrowseMode.
    modified_ = false;
    ensureCalculated(*editBuffer_);
    notifyDataSetChanged();
    fire(afterInsert);
    fire(afterScroll);
}

void DataSet::insert() {
    startInsert(current_ < 0 ? 0 : current_);
}

void DataSet::append() {
    requireActive();
    checkBrowseMode();
    // The end of the list is after the rows still to come, as last() sees it.
    fetchAllRows();
    startInsert(int(visible_.size()));
}

void DataSet::edit() {
    requireActive();
    if (editing())
        return;
    if (visible_.empty()) {
        insert();
        return;
    }
    fire(beforeEdit);
    // The stored row stays untouched until post(), so cancelling is no more than dropping this
    // copy.
    editBuffer_ = std::make_unique<Row>(*rows_[visible_[current_]]);
    modified_ = false;
    setState(DataSetState::Edit);
    notifyDataSetChanged();
    fire(afterEdit);
}

void DataSet::post() {
    requireActive();
    if (!editing())
        return;
    fire(beforePost);
    if (!editing())
        return; // beforePost cancelled the row
    if (state_ == DataSetState::Insert) {
        // The view position becomes a storage index. With visible_ {0, 2, 5} and insertAt_ 1 the
        // row goes in at index 2, after the hidden row 1; at the end of the view it goes after all
        // stored rows.
        const int rowIndex = insertAt_ < int(visible_.size()) ? visible_[insertAt_] : int(rows_.size());
        editBuffer_->changeSeq = nextChangeSeq();
        rows_.insert(rows_.begin() + rowIndex, std::move(editBuffer_));
        rebuildVisible();
        const auto it = std::find(visible_.begin(), visible_.end(), rowIndex);
        // If the filter hides the new row, the cursor takes the row now at that position, or the
        // last one, or -1 when none shows.
        current_ =
            it != visible_.end() ? int(it - visible_.begin()) : std::min(insertAt_, int(visible_.size()) - 1);
    } else {
        Row& row = *rows_[visible_[current_]];
        // An edit that ends with the same values leaves no trace in the change log.
        const bool changed = row.values != editBuffer_->values;
        if (changed) {
            if (row.status == Row::Status::Unchanged) {
                // Kept at the first change alone, so after several posts it still holds what was
                // read. An inserted row keeps its status and needs no original.
                row.original = row.values;
                row.status = Row::Status::Modified;
            }
            row.values = editBuffer_->values;
            row.changeSeq = nextChangeSeq();
        }
        row.calc = editBuffer_->calc;
        row.calcValid = editBuffer_->calcValid;
        editBuffer_.reset();
        // The row's index has not changed, so visible_ is rebuilt only when the new values no
        // longer pass the filter; the cursor then falls on the row that followed, or on the last.
        if (filtered_ && filterExpr_ && !rowPasses(row)) {
            rebuildVisible();
            current_ = std::min(current_, int(visible_.size()) - 1);
        }
    }
    insertAt_ = -1;
    modified_ = false;
    eof_ = bof_ = false;
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    fire(afterPost);
}

void DataSet::cancel() {
    requireActive();
    if (!editing())
        return;
    fire(beforeCancel);
    // Dropping a new row puts the cursor back on the row it was started from: that is a move, so
    // whatever follows the cursor (a detail's rows) reloads, as after any other move.
    const bool wasInserting = state_ == DataSetState::Insert;
    editBuffer_.reset();
    insertAt_ = -1;
    modified_ = false;
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    fire(afterCancel);
    if (wasInserting && !visible_.empty())
        fire(afterScroll);
}

void DataSet::remove() {
    requireActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (visible_.empty())
        throw DatabaseError(QStringLiteral("No se puede borrar: no hay registros"), objectName());
    fire(beforeDelete);
    fire(beforeScroll);
    // Changes pending on the row go with it; they are not posted first.
    editBuffer_.reset();
    const int rowIndex = visible_[current_];
    std::unique_ptr<Row> row = std::move(rows_[rowIndex]);
    rows_.erase(rows_.begin() + rowIndex);
    // A row the provider never had disappears without a record. Any other is kept for the save
    // with its values as read, those of an already modified row being in `original` since its
    // first change.
    if (row->status != Row::Status::Inserted) {
        if (row->status == Row::Status::Unchanged)
            row->original = row->values;
        row->changeSeq = nextChangeSeq();
        deleted_.push_back(std::move(row));
    }
    rebuildVisible();
    // The following row has moved into the deleted one's position, so the same number points at
    // it; after deleting the last row the cursor steps back, to -1 if none is left.
    setCurrent(std::min(current_, int(visible_.size()) - 1));
    eof_ = visible_.empty();
    modified_ = false;
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    fire(afterDelete);
    fire(afterScroll);
}

void DataSet::checkBrowseMode() {
    if (!editing())
        return;
    // Comes before every move, so an edit never stays open on a row left behind. When post()
    // raises, the caller's move does not take place.
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::requireActive() const {
    if (!active())
        throw DatabaseError(QStringLiteral("El conjunto de datos está cerrado"), objectName());
}

void DataSet::requireEditing(const char* operation) const {
    if (!editing())
        throw DatabaseError(
            QStringLiteral("No se puede %1: el conjunto de datos no está en modo de edición o inserción")
                .arg(QLatin1String(operation)),
            objectName());
}

// ---------------------------------------------------------------- filter

void DataSet::setFilter(const QString& expression) {
    // Parsed into a local first: should the expression be refused with an exception, the old text
    // and filter stay together.
    std::unique_ptr<FilterExpression> parsed;
    if (!expression.trimmed().isEmpty())
        parsed = std::make_unique<FilterExpression>(expression);
    filterText_ = expression;
    filterExpr_ = std::move(parsed);
    if (active() && filtered_)
        filterChanged();
}

void DataSet::setFiltered(bool on) {
    if (filtered_ == on)
        return;
    filtered_ = on;
    if (active())
        filterChanged();
}

void DataSet::filterChanged() {
    refilter();
}

void DataSet::refilter() {
    checkBrowseMode();
    rebuildVisible();
    // The new filter may hide every row read so far, so reading goes on until one shows or none is
    // left. The cursor always goes to the first visible row.
    fetchUpTo(0);
    fire(beforeScroll);
    setCurrent(visible_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = visible_.empty();
    notifyDataSetChanged();
    fire(afterScroll);
}

bool DataSet::rowPasses(Row& row) {
    if (!filtered_ || !filterExpr_)
        return true;
    return filterExpr_->matches([&](const QString& name) {
        // Fields are looked up by name for each row, so an unknown name in the filter raises here,
        // when a row is tested, and not when the filter is set. Calculated and lookup fields work
        // as well.
        const Field* f = fieldByName(name);
        return valueInRow(row, f);
    });
}

void DataSet::rebuildVisible() {
    visible_.clear();
    visible_.reserve(rows_.size());
    addVisibleFrom(0);
}

void DataSet::addVisibleFrom(int first) {
    // Needs visible_ to hold only indexes below `first`; it then stays in ascending order, which
    // makes the view follow the storage order.
    for (int i = first; i < int(rows_.size()); ++i)
        if (rowPasses(*rows_[i]))
            visible_.push_back(i);
}

// ---------------------------------------------------------------- change log

Delta DataSet::delta() const {
    struct Change {
        quint64 seq;
        RowUpdate update;
    };
    std::vector<Change> changes;
    // A row modified and then deleted appears as one delete with the values first read. An
    // unposted edit is not part of the result.
    for (const auto& row : deleted_)
        changes.push_back({row->changeSeq, {RowUpdate::Kind::Delete, row->original, {}}});
    for (const auto& row : rows_) {
        if (row->status == Row::Status::Inserted)
            changes.push_back({row->changeSeq, {RowUpdate::Kind::Insert, {}, row->values}});
        else if (row->status == Row::Status::Modified)
            changes.push_back({row->changeSeq, {RowUpdate::Kind::Modify, row->original, row->values}});
    }
    // The last post of a row sets its place: insert A (1), edit B (2), then edit A again (3) gives
    // B before A.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });
    Delta d;
    d.columns = columns_;
    for (auto& c : changes)
        d.rows.push_back(std::move(c.update));
    return d;
}

int DataSet::changeCount() const {
    int n = int(deleted_.size());
    for (const auto& row : rows_)
        if (row->status != Row::Status::Unchanged)
            ++n;
    return n;
}

bool DataSet::currentRowIsNew() const {
    // A posted row still counts as new until mergeChangeLog clears its status.
    if (state_ == DataSetState::Insert)
        return true;
    return current_ >= 0 && current_ < int(visible_.size()) &&
           rows_[visible_[current_]]->status == Row::Status::Inserted;
}

void DataSet::mergeChangeLog() {
    // Makes the present values the new starting point without touching them. To be called once the
    // changes are stored, as delta() is empty afterwards.
    deleted_.clear();
    for (auto& row : rows_) {
        row->status = Row::Status::Unchanged;
        row->original.clear();
    }
}

// ---------------------------------------------------------------- rows read again

RowMerge DataSet::mergeRows(DataPacket fresh, const QStringList& keyFields, RowMergeMode mode) {
    // Brings the rows in line with `fresh` by key and reports what changed. `fresh` must be the
    // complete result, since a read row missing from it counts as gone. The key fields must
    // identify a row: of two stored rows with the same key only the last is found.
    requireActive();
    RowMerge result;
    // The fresh values in this set's column order and field types.
    QVector<int> from;
    for (const ColumnInfo& c : std::as_const(columns_))
        from.append(fresh.columnIndex(c.name));
    std::vector<QVector<QVariant>> values;
    values.reserve(fresh.rows.size());
    for (const QVector<QVariant>& row : fresh.rows) {
        // A column the fresh packet lacks stays null here, so the packet should bring every column
        // of this set.
        QVector<QVariant> v(columns_.size());
        for (int c = 0; c < from.size(); ++c)
            if (from[c] >= 0)
                v[c] = row.value(from[c]);
        values.push_back(std::move(v));
    }
    // Without it, equal values of different types would look changed in the comparison below.
    convertToFieldTypes(values);
    QVector<int> keyColumns;
    for (const QString& name : keyFields)
        keyColumns.append(columnIndex(columns_, name));
    const auto keyOf = [&](const QVector<QVariant>& v) {
        Key key;
        for (int c : std::as_const(keyColumns))
            key.append(c >= 0 ? v.value(c) : QVariant());
        return key;
    };

    const std::vector<Row*> before = viewRows();
    Row* current =
        current_ >= 0 && current_ < int(visible_.size()) ? rows_[visible_[current_]].get() : nullptr;
    Row* insertBefore = state_ == DataSetState::Insert && insertAt_ < int(visible_.size())
                            ? rows_[visible_[insertAt_]].get()
                            : nullptr;
    const bool holdAll = mode == RowMergeMode::None;
    // The current row is also held during an edit, because the buffer was copied from it and
    // post() compares against it.
    const bool holdCurrent = holdAll || mode == RowMergeMode::AllButCurrent || editing();

    QHash<QByteArray, Row*> stored;
    // A modified row is sought by its original key: if the user changed 7 to 9, the database still
    // holds 7. Rows inserted here are left out, as the provider does not know them yet.
    for (const auto& row : rows_)
        if (row->status != Row::Status::Inserted)
            stored.insert(keyText(keyOf(row->status == Row::Status::Modified ? row->original : row->values)),
                          row.get());
    QSet<QByteArray> deletedHere;
    for (const auto& row : deleted_)
        deletedHere.insert(keyText(keyOf(row->original)));

    // Rows the database holds: changed ones take the new values, new ones wait for their place.
    QSet<Row*> seen;
    std::vector<std::pair<Key, std::unique_ptr<Row>>> arrived;
    bool currentReRead = false;
    for (QVector<QVariant>& v : values) {
        const Key key = keyOf(v);
        const QByteArray text = keyText(key);
        // Deleted here but not saved: the database still returns it, and taking it would bring the
        // row back.
        if (deletedHere.contains(text))
            continue;
        Row* row = stored.value(text);
        if (!row && holdAll) {
            ++result.kept;
            continue;
        }
        if (!row) {
            auto added = std::make_unique<Row>();
            added->values = std::move(v);
            arrived.emplace_back(key, std::move(added));
            continue;
        }
        // Marked before the comparison, so that an unchanged or held row does not count as gone in
        // the next pass.
        seen.insert(row);
        const QVector<QVariant>& held = row->status == Row::Status::Modified ? row->original : row->values;
        if (held == v)
            continue;
        if (row == current)
            result.currentChanged = true;
        // A row with local changes keeps its original values too, so delta() goes on sending what
        // the user's edit started from.
        if (holdAll || row->status == Row::Status::Modified || (row == current && holdCurrent)) {
            ++result.kept;
            continue;
        }
        row->values = std::move(v);
        row->calcValid = false;
        ++result.changed;
        currentReRead = currentReRead || row == current;
    }
    // Rows gone from the database leave, unless they hold changes or are held.
    QSet<Row*> gone;
    for (const auto& row : rows_) {
        if (row->status == Row::Status::Inserted || seen.contains(row.get()))
            continue;
        if (row.get() == current)
            result.currentChanged = true;
        if (holdAll || row->status == Row::Status::Modified || (row.get() == current && holdCurrent)) {
            ++result.kept;
            continue;
        }
        gone.insert(row.get());
    }
    // Mode None always ends here: it only counts what differs, so it serves to ask whether there
    // is news without changing a row.
    if (arrived.empty() && gone.isEmpty() && result.changed == 0)
        return result;

    // A new row goes before the first stored row whose key is larger; the rows that went stay alive
    // until the views have let them go.
    std::vector<std::unique_ptr<Row>> removedRows;
    for (auto& row : rows_)
        if (gone.contains(row.get()))
            removedRows.push_back(std::move(row));
    // Moving the rows out left null pointers in rows_, and the key test below reads every element.
    rows_.erase(std::remove(rows_.begin(), rows_.end(), nullptr), rows_.end());
    // placeByKey needs sorted input; a stable sort keeps the provider's order among equal keys.
    std::stable_sort(arrived.begin(), arrived.end(),
                     [](const auto& a, const auto& b) { return keyLess(a.first, b.first); });
    result.added = int(arrived.size());
    result.removed = int(gone.size());
    rows_ = placeByKey(rows_, arrived, [&](std::size_t i, const Key& key) {
        const Row& row = *rows_[i];
        // A row inserted here is no landmark, since it stands where the user put it and not where
        // its key belongs. Modified rows are placed by the key they were read with.
        return row.status != Row::Status::Inserted &&
               keyLess(key, keyOf(row.status == Row::Status::Modified ? row.original : row.values));
    });
    rebuildVisible();

    result.currentRemoved = current && gone.contains(current);
    if (state_ == DataSetState::Insert) {
        // The new row stays before the same neighbour, or before the next one that is left if that
        // neighbour went; with none left it moves to the end.
        const int at = insertBefore ? nearestVisible(insertBefore, before) : -1;
        insertAt_ = at < 0 ? int(visible_.size()) : at;
    }
    if (current) {
        const int at = nearestVisible(current, before);
        current_ = at < 0 ? int(visible_.size()) - 1 : at;
    } else {
        current_ = visible_.empty() ? -1 : 0;
    }
    if (visible_.empty()) {
        eof_ = bof_ = true;
    } else if (current_ >= 0) {
        rows_[visible_[current_]]->calcValid = false;
        ensureCalculated(*rows_[visible_[current_]]);
    }

    const std::vector<Row*> after = viewRows();
    const QSet<Row*> afterSet(after.begin(), after.end());
    const QSet<Row*> beforeSet(before.begin(), before.end());
    QList<int> removed;
    // Removed positions refer to the old view, last first, and inserted ones to the new view,
    // first to last, so they can be applied one by one. From A B C D to A C E: remove 3, then 1,
    // then insert at 2.
    for (int i = int(before.size()) - 1; i >= 0; --i)
        if (!afterSet.contains(before[size_t(i)]))
            removed.append(i);
    QList<int> inserted;
    for (int i = 0; i < int(after.size()); ++i)
        if (!beforeSet.contains(after[size_t(i)]))
            inserted.append(i);
    notifyRowsMerged(removed, inserted, result.changed > 0);
    removedRows.clear();
    // Losing its row puts the cursor on another one, so this counts as a move and afterScroll
    // fires. If the row stayed with new values, only the record is announced, with no single field
    // named.
    if (result.currentRemoved) {
        notifyDataSetChanged();
        if (!visible_.empty())
            fire(afterScroll);
    } else if (currentReRead) {
        notifyRecordChanged(nullptr);
    }
    return result;
}

std::vector<DataSet::Row*> DataSet::viewRows() const {
    std::vector<Row*> rows;
    rows.reserve(visible_.size() + 1);
    for (int i : visible_)
        rows.push_back(rows_[size_t(i)].get());
    // Adds the row being inserted at its place, so indexes match the positions of valueAt. During
    // an edit the stored row stands for itself, not its buffer.
    if (state_ == DataSetState::Insert && editBuffer_)
        rows.insert(rows.begin() + std::min(insertAt_, int(rows.size())), editBuffer_.get());
    return rows;
}

int DataSet::nearestVisible(Row* row, const std::vector<Row*>& before) const {
    if (visible_.empty())
        return -1;
    QHash<Row*, int> position;
    for (int i = 0; i < int(visible_.size()); ++i)
        position.insert(rows_[size_t(visible_[i])].get(), i);
    // Walks the old view downwards from `row` to the first one still visible: if B left A B C, the
    // answer is C's new position. -1 means that nothing from there on is left, and the callers
    // then choose the end.
    const auto from = std::find(before.begin(), before.end(), row);
    for (auto it = from; it != before.end(); ++it)
        if (const auto found = position.constFind(*it); found != position.constEnd())
            return *found;
    return -1;
}

// Unlike valueAt, gives the stored row even while it is edited. A mark set during the edit thus
// outlives both cancel() and post(), which copies values but not the mark.
DataSet::Row* DataSet::rowAtView(int row) const {
    if (state_ == DataSetState::Insert) {
        if (row == insertAt_)
            return editBuffer_.get();
        if (row > insertAt_)
            --row;
    }
    return row >= 0 && row < int(visible_.size()) ? rows_[size_t(visible_[row])].get() : nullptr;
}

void DataSet::setRowMarked(int row, bool marked) {
    if (Row* r = rowAtView(row); r && r->marked != marked) {
        r->marked = marked;
        // Announced as changed values with no rows in or out, so the cursor and a pending edit are
        // left alone.
        notifyRowsMerged({}, {}, true);
    }
}

bool DataSet::rowMarked(int row) const {
    const Row* r = rowAtView(row);
    return r && r->marked;
}

// ---------------------------------------------------------------- notifications

void DataSet::attach(DataSource* source) {
    // Attaching twice must not have a source told twice.
    if (!sources_.contains(source))
        sources_.append(source);
}

void DataSet::detach(DataSource* source) {
    sources_.removeAll(source);
}

void DataSet::setState(DataSetState state) {
    if (state_ == state)
        return;
    // Stored before the sources are told, so that they read the new state; setting the same state
    // again stays silent.
    state_ = state;
    notifyStateChanged();
}

void DataSet::notifyDataSetChanged() {
    // Loops over a copy, here and in the notifications below, because a source that reacts may
    // attach or detach others. One attached meanwhile is not told this time.
    for (DataSource* s : QList<DataSource*>(sources_))
        s->notifyDataSetChanged();
}

void DataSet::notifyRecordChanged(Field* field) {
    for (DataSource* s : QList<DataSource*>(sources_))
        s->notifyRecordChanged(field);
}

void DataSet::notifyRowsMerged(const QList<int>& removed, const QList<int>& inserted, bool valuesChanged) {
    for (DataSource* s : QList<DataSource*>(sources_))
        s->notifyRowsMerged(removed, inserted, valuesChanged);
}

void DataSet::notifyStateChanged() {
    for (DataSource* s : QList<DataSource*>(sources_))
        s->notifyStateChanged();
}

void DataSet::fire(const Event& event) {
    // An event without a handler is skipped. Handlers run at once and their exceptions pass to the
    // caller, so one raised in beforeDelete or beforePost stops the operation before the rows
    // change.
    if (event)
        event(*this);
}

} // namespace platform
