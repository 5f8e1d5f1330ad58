#include "platform/data/ColumnSearchIndex.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/runtime/SearchText.h"

#include <algorithm>

namespace platform {

namespace {

bool byKeyThenRow(const auto& a, const auto& b) {
    const int order = a.key.compare(b.key);
    return order != 0 ? order < 0 : a.row < b.row;
}

} // namespace

void ColumnSearchIndex::build(DataSet& dataSet, const QString& fieldName) {
    clear();
    dataSet.fetchAllRows();
    const Field* field = dataSet.fieldByName(fieldName);
    const bool textual = field->isTextual();
    const int rows = dataSet.recordCount();
    entries_.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const QVariant value = dataSet.valueAt(row, field);
        if (textual)
            entries_.push_back({searchKey(value.toString()), row});
        else if (!value.isNull())
            entries_.push_back({field->textOf(value), row});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return byKeyThenRow(a, b); });
    dataSet_ = &dataSet;
    fieldName_ = fieldName;
    rowCount_ = rows;
}

void ColumnSearchIndex::clear() {
    entries_.clear();
    dataSet_ = nullptr;
    fieldName_.clear();
    rowCount_ = -1;
}

bool ColumnSearchIndex::covers(const DataSet& dataSet, const QString& fieldName) const {
    return dataSet_ == &dataSet && rowCount_ == dataSet.recordCount() &&
           fieldName_.compare(fieldName, Qt::CaseInsensitive) == 0;
}

// Keys that begin with the prefix sit together from its lower bound on; the first row in the list's
// order is the least row among them.
int ColumnSearchIndex::firstStartingWith(const QString& typed) const {
    const QString prefix = searchKey(typed);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), prefix,
                               [](const Entry& entry, const QString& key) { return entry.key < key; });
    int first = -1;
    for (; it != entries_.end() && it->key.startsWith(prefix); ++it)
        if (first < 0 || it->row < first)
            first = it->row;
    return first;
}

int ColumnSearchIndex::firstShownAs(const QString& shown) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), shown,
                                     [](const Entry& entry, const QString& key) { return entry.key < key; });
    return it != entries_.end() && it->key == shown ? it->row : -1;
}

} // namespace platform
