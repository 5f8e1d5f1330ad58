/*
 * Rows stay in the order added, and the cursor walks either all of them or, under a master, the
 * list of row numbers byKey_ holds for the master's key. first() picks that list, so after
 * setMaster() or clearRows() a detail shows nothing until first() runs. Adding rows only marks the
 * index stale; the next lookup rebuilds it.
 */
#include "platform/report/data/MemoryDataSource.h"

#include "platform/runtime/Errors.h"

namespace report {

namespace {
// Lives as long as the program, so visible_ can point to it whenever no row matches.
const std::vector<std::size_t> kNoRows;

QString keyText(const QVariant& key) {
    return key.isNull() ? QString() : key.toString();
}
} // namespace

MemoryDataSource::MemoryDataSource(QString name, QStringList fields)
    : DataSource(std::move(name))
    , fields_(std::move(fields)) {}

void MemoryDataSource::reset(QStringList fields) {
    fields_ = std::move(fields);
    // Remembered column numbers belong to the old fields and could read the wrong value.
    fieldsChanged();
    rows_.clear();
    position_ = 0;
    master_ = nullptr;
    masterField_.clear();
    detailKeyIndex_ = -1;
    byKey_.clear();
    indexed_ = false;
    visible_ = nullptr;
    loader_ = nullptr;
}

void MemoryDataSource::clearRows() {
    rows_.clear();
    position_ = 0;
    byKey_.clear();
    indexed_ = false;
    // visible_ may have pointed into byKey_, whose lists are gone by now.
    visible_ = master_ != nullptr ? &kNoRows : nullptr;
}

void MemoryDataSource::addRow(QVariantList row) {
    if (row.size() != fields_.size())
        throw platform::Error(
            QStringLiteral("La fila tiene %1 valores y se esperaban %2").arg(row.size()).arg(fields_.size()),
            name());
    rows_.push_back(std::move(row));
    indexed_ = false;
}

void MemoryDataSource::setMaster(const DataSource* master, const QString& masterField,
                                 const QString& detailField) {
    detailKeyIndex_ = fieldIndex(detailField);
    if (detailKeyIndex_ < 0)
        throw platform::Error(
            QStringLiteral("El conjunto de datos no tiene el campo \"%1\"").arg(detailField), name());
    master_ = master;
    masterField_ = masterField;
    indexed_ = false;
    visible_ = &kNoRows;
    position_ = 0;
}

const std::vector<std::size_t>& MemoryDataSource::rowsOf(const QVariant& masterKey) const {
    // A null master key lists nothing, even when detail rows hold null too.
    if (masterKey.isNull())
        return kNoRows;
    if (!indexed_) {
        byKey_.clear();
        // Keys 7, 9, 7 in rows 0 to 2 give "7" -> {0, 2} and "9" -> {1}. Compared as text, a
        // number 7 matches a string "7".
        for (std::size_t row = 0; row < rows_.size(); ++row)
            byKey_[keyText(rows_[row].at(detailKeyIndex_))].push_back(row);
        indexed_ = true;
    }
    const auto found = byKey_.constFind(keyText(masterKey));
    return found == byKey_.cend() ? kNoRows : *found;
}

std::size_t MemoryDataSource::visibleCount() const {
    return master_ == nullptr ? rows_.size() : visible_->size();
}

std::size_t MemoryDataSource::rowAt(std::size_t position) const {
    // With {0, 2} visible, position 1 reads row 2.
    return master_ == nullptr ? position : (*visible_)[position];
}

void MemoryDataSource::first() {
    if (master_ != nullptr) {
        const QVariant key = master_->eof() ? QVariant() : master_->value(masterField_);
        if (loader_ && !key.isNull() && rowsOf(key).empty())
            loader_(key);
        // Looked up again because the loader may have replaced the rows and made the index stale.
        visible_ = &rowsOf(key);
    }
    position_ = 0;
}

void MemoryDataSource::next() {
    // Stops at the count, so further calls leave eof() true.
    if (position_ < visibleCount())
        ++position_;
}

bool MemoryDataSource::eof() const {
    return position_ >= visibleCount();
}

bool MemoryDataSource::isEmpty() const {
    return visibleCount() == 0;
}

int MemoryDataSource::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemoryDataSource::valueAt(int index) const {
    return rows_[rowAt(position_)].at(index);
}

} // namespace report
