#pragma once
// Platform data-set layer: ColumnSearchIndex.

#include "platform/runtime/Export.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform {

class DataSet;

/// The values of one column of a data set's visible rows, sorted, so that an incremental search finds
/// its row without walking the rows. Texts are kept as searchKey gives them (no case, no accents);
/// other types as their field shows them. Built for a column when it is chosen; a search on a data
/// set that changed since (reopened, rows added or taken away) needs a new build.
class WX_EXPORT ColumnSearchIndex {
public:
    ColumnSearchIndex();
    ~ColumnSearchIndex();
    ColumnSearchIndex(const ColumnSearchIndex&) = delete;
    ColumnSearchIndex& operator=(const ColumnSearchIndex&) = delete;

    /// Reads every row of `dataSet` (fetching those not yet read) for the column `fieldName`.
    void build(DataSet& dataSet, const QString& fieldName);
    /// The same, with the folding and sorting left to a worker thread: the values are read here, and
    /// the first search waits for the worker should it not be done yet. Same result as build().
    void buildInBackground(DataSet& dataSet, const QString& fieldName);
    void clear();
    /// True when the index was built (or is being built) for `fieldName` of `dataSet` as it now stands.
    bool covers(const DataSet& dataSet, const QString& fieldName) const;

    /// The first visible row, in the data set's order, whose text begins with `typed` as a search
    /// compares texts; -1 when none does. For text columns.
    int firstStartingWith(const QString& typed) const;
    /// The first visible row whose value shows as `shown`; -1 when none does. For other columns.
    int firstShownAs(const QString& shown) const;

private:
    struct Entry {
        QString key;
        int row;
    };
    struct Sorting;

    /// The column's values (texts as they stand, others as shown), in row order.
    std::vector<Entry> read(DataSet& dataSet, const QString& fieldName, bool& textual);
    static void sort(std::vector<Entry>& entries, bool textual);
    const std::vector<Entry>& entries() const;

    mutable std::vector<Entry> entries_;            // by key, then by row
    mutable std::shared_ptr<Sorting> sorting_;      // the worker's, while it may still be at work
    std::vector<std::shared_ptr<Sorting>> started_; // workers not known to be done, this one's included
    const DataSet* dataSet_ = nullptr;
    QString fieldName_;
    mutable int rowCount_ = -1;
};

} // namespace platform
