#include "platform/data/ColumnSearchIndex.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/runtime/SearchText.h"

#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform {

namespace {

bool byKeyThenRow(const auto& a, const auto& b) {
    const int order = a.key.compare(b.key);
    return order != 0 ? order < 0 : a.row < b.row;
}

} // namespace

/// What the worker hands over: it owns its entries, so that the index may be cleared or rebuilt (and
/// the data set closed) while it is still sorting.
struct ColumnSearchIndex::Sorting {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<Entry> entries;
    std::exception_ptr failure; // out of memory, raised again in the search that waits
};

ColumnSearchIndex::ColumnSearchIndex() = default;

// The worker runs this library's code: it ends before the library may be unloaded with its owner.
ColumnSearchIndex::~ColumnSearchIndex() {
    for (const std::shared_ptr<Sorting>& sorting : started_) {
        std::unique_lock lock(sorting->mutex);
        sorting->done.wait(lock, [&] { return sorting->finished; });
    }
}

std::vector<ColumnSearchIndex::Entry> ColumnSearchIndex::read(DataSet& dataSet, const QString& fieldName,
                                                              bool& textual) {
    clear();
    dataSet.fetchAllRows();
    const Field* field = dataSet.fieldByName(fieldName);
    textual = field->isTextual();
    const int rows = dataSet.recordCount();
    std::vector<Entry> entries;
    entries.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const QVariant value = dataSet.valueAt(row, field);
        if (textual)
            entries.push_back({value.toString(), row});
        else if (!value.isNull())
            entries.push_back({field->textOf(value), row});
    }
    dataSet_ = &dataSet;
    fieldName_ = fieldName;
    rowCount_ = rows;
    return entries;
}

void ColumnSearchIndex::sort(std::vector<Entry>& entries, bool textual) {
    if (textual)
        for (Entry& entry : entries)
            entry.key = searchKey(entry.key);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return byKeyThenRow(a, b); });
}

void ColumnSearchIndex::build(DataSet& dataSet, const QString& fieldName) {
    bool textual = false;
    entries_ = read(dataSet, fieldName, textual);
    sort(entries_, textual);
}

void ColumnSearchIndex::buildInBackground(DataSet& dataSet, const QString& fieldName) {
    bool textual = false;
    auto sorting = std::make_shared<Sorting>();
    sorting->entries = read(dataSet, fieldName, textual);
    sorting_ = sorting;
    std::erase_if(started_, [](const std::shared_ptr<Sorting>& s) {
        const std::lock_guard lock(s->mutex);
        return s->finished;
    });
    started_.push_back(sorting);
    QThreadPool::globalInstance()->start([sorting, textual] {
        std::vector<Entry> entries = std::move(sorting->entries);
        std::exception_ptr failure;
        try {
            sort(entries, textual);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(sorting->mutex);
        sorting->entries = std::move(entries);
        sorting->failure = failure;
        sorting->finished = true;
        sorting->done.notify_all();
    });
}

void ColumnSearchIndex::clear() {
    entries_.clear();
    sorting_.reset(); // a worker still at it finishes on its own entries, then drops them
    dataSet_ = nullptr;
    fieldName_.clear();
    rowCount_ = -1;
}

const std::vector<ColumnSearchIndex::Entry>& ColumnSearchIndex::entries() const {
    if (sorting_) {
        const std::shared_ptr<Sorting> sorting = std::move(sorting_);
        std::unique_lock lock(sorting->mutex);
        sorting->done.wait(lock, [&] { return sorting->finished; });
        if (sorting->failure) {
            rowCount_ = -1; // the next search builds it again
            std::rethrow_exception(sorting->failure);
        }
        entries_ = std::move(sorting->entries);
    }
    return entries_;
}

bool ColumnSearchIndex::covers(const DataSet& dataSet, const QString& fieldName) const {
    return dataSet_ == &dataSet && rowCount_ == dataSet.recordCount() &&
           fieldName_.compare(fieldName, Qt::CaseInsensitive) == 0;
}

// Keys that begin with the prefix sit together from its lower bound on; the first row in the list's
// order is the least row among them.
int ColumnSearchIndex::firstStartingWith(const QString& typed) const {
    const QString prefix = searchKey(typed);
    const std::vector<Entry>& sorted = entries();
    auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                               [](const Entry& entry, const QString& key) { return entry.key < key; });
    int first = -1;
    for (; it != sorted.end() && it->key.startsWith(prefix); ++it)
        if (first < 0 || it->row < first)
            first = it->row;
    return first;
}

int ColumnSearchIndex::firstShownAs(const QString& shown) const {
    const std::vector<Entry>& sorted = entries();
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), shown,
                                     [](const Entry& entry, const QString& key) { return entry.key < key; });
    return it != sorted.end() && it->key == shown ? it->row : -1;
}

} // namespace platform
