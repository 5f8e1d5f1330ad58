/*
 * Keeps a drop-down in step with two data sets: source_ leads to the record being shown and
 * listSource_ to the lookup set that fills the list. Each entry carries its key as a list of
 * texts, and the current entry is found by comparing that list with the record's key fields.
 * Changes of the lookup set rebuild the entries, changes of the record move the selection, and a
 * user's choice goes the other way through pick.
 */
#include "platform/controls/DBLookupComboBox.h"

#include "platform/data/DataSet.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"

namespace platform {

namespace {

// Turns "A; B" into "A" and "B". Order matters to the callers, which pair lookup keys with record
// keys by position.
QStringList fieldNames(const QString& list) {
    QStringList names = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& n : names)
        n = n.trimmed();
    return names;
}

} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent) {
    setEditable(false);
    connect(&listSource_, &DataSource::dataSetChanged, this, [this] { loadItems(); });
    connect(&listSource_, &DataSource::recordChanged, this, [this] { loadItems(); });
    // activated is raised by the user's choice and not by setCurrentIndex, so showing a record
    // never writes back to it.
    connect(this, &QComboBox::activated, this, [this](int index) { pick(index); });
}

DBLookupComboBox::~DBLookupComboBox() = default;

void DBLookupComboBox::setDataSource(DataSource* source) {
    source_ = source;
    bind();
}

void DBLookupComboBox::setDataField(const QString& fieldName) {
    fieldName_ = fieldName;
    bind();
}

Field* DBLookupComboBox::field() const {
    const DataSet* ds = source_ ? source_->dataSet() : nullptr;
    return ds && !fieldName_.isEmpty() ? ds->findField(fieldName_) : nullptr;
}

void DBLookupComboBox::bind() {
    // Dropped before connecting again; otherwise each new source or field name would add another
    // set of connections, and the old source would still drive the box.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (source_)
        connections_ << connect(source_, &DataSource::dataSetChanged, this, &DBLookupComboBox::refresh)
                     << connect(source_, &DataSource::stateChanged, this, &DBLookupComboBox::refresh)
                     << connect(source_, &DataSource::recordChanged, this, &DBLookupComboBox::showCurrent);
    refresh();
}

// The lookup set may be given to the field after the box was bound.
void DBLookupComboBox::refresh() {
    const Field* f = field();
    DataSet* list = f ? f->lookupDataSet() : nullptr;
    // With no field the list becomes null, which detaches the old lookup set.
    if (listSource_.dataSet() != list)
        listSource_.setDataSet(list); // reloads the items through its signal
    else
        showCurrent();
}

void DBLookupComboBox::loadItems() {
    // clear and addItem move the current index; blocking keeps these passing changes from
    // listeners of the box.
    const QSignalBlocker block(this);
    clear();
    const Field* f = field();
    DataSet* list = listSource_.dataSet();
    if (f && list && list->active()) {
        const Field* result = list->findField(f->lookupResultField());
        QList<const Field*> keys;
        for (const QString& name : fieldNames(f->lookupKeyFields()))
            keys << list->findField(name);
        // One missing key field leaves the whole list empty, since entries with a partial key
        // could not be matched to a record.
        if (result && !keys.isEmpty() && !keys.contains(nullptr)) {
            for (int row = 0; row < list->recordCount(); ++row) {
                QStringList key;
                // Keys are held as text: an entry matches only if textOf here gives the same text
                // as asString in currentKeys.
                for (const Field* k : keys)
                    key << k->textOf(list->valueAt(row, k));
                addItem(result->textOf(list->valueAt(row, result)), key);
            }
        }
    }
    showCurrent();
}

QStringList DBLookupComboBox::currentKeys() const {
    const Field* f = field();
    const DataSet* ds = f ? f->dataSet() : nullptr;
    QStringList keys;
    if (!ds || !ds->active() || ds->isEmpty())
        return keys;
    for (const QString& name : fieldNames(f->keyFields()))
        if (const Field* k = ds->findField(name))
            keys << k->asString();
    return keys;
}

void DBLookupComboBox::showCurrent() {
    const QStringList keys = currentKeys();
    const QSignalBlocker block(this);
    // An index of -1 leaves nothing selected, both when there is no record and when no entry has
    // its key.
    setCurrentIndex(keys.isEmpty() ? -1 : findData(keys));
}

void DBLookupComboBox::pick(int index) {
    // Copied before anything is written: edit and each setAsString can raise signals that rebuild
    // the list or move the selection.
    const QStringList keys = itemData(index).toStringList();
    guarded([&] {
        const Field* f = field();
        // A field that was found implies a source, so source_ is not null when edit is reached.
        if (!f || keys.isEmpty() || !source_->edit())
            return;
        const QStringList names = fieldNames(f->keyFields());
        // Pairs the two key lists by position and stops at the shorter one.
        for (int i = 0; i < names.size() && i < keys.size(); ++i)
            f->dataSet()->fieldByName(names.at(i))->setAsString(keys.at(i));
    });
    // Shows what the record holds now, also when the write was refused.
    showCurrent();
}

} // namespace platform
