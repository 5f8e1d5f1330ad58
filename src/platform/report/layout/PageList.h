#pragma once
// Report engine, layout and prepared pages: PageList.

#include "platform/report/layout/PageSpillFile.h"
#include "platform/report/layout/PreparedPage.h"
#include "platform/runtime/Export.h"

#include <QtGlobal>
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

namespace report {

/// The pages of a prepared report, in order, held in memory up to a budget of bytes: past it, the pages
/// least recently asked for wait in a temporary file and are read back when asked for again, so a
/// report of any number of pages prepares, shows and exports in memory that does not grow with it.
///
/// A reference to a page stays valid until pages worth the budget have been asked for since, and never
/// less than the last kKeptPages ones (only those while pages are added past the budget); read a page,
/// use it, then ask for the next. Asking for a page
/// that cannot be read back from the temporary file raises platform::Error. A copy shares the file.
class WX_EXPORT PageList {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t(8) << 20;
    static constexpr std::size_t kKeptPages = 8;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PreparedPage;
        using difference_type = std::ptrdiff_t;
        using pointer = const PreparedPage*;
        using reference = const PreparedPage&;
        const_iterator(const PageList* list, std::size_t index)
            : list_(list)
            , index_(index) {}
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const PageList* list_;
        std::size_t index_;
    };

    PageList();
    ~PageList();
    PageList(const PageList& other);
    PageList& operator=(const PageList& other);
    PageList(PageList&& other) noexcept;
    PageList& operator=(PageList&& other) noexcept;

    std::size_t size() const noexcept { return slots_.size(); }
    bool empty() const noexcept { return slots_.empty(); }
    const PreparedPage& operator[](std::size_t index) const;
    /// The page to change; it is written to the temporary file again should it leave memory.
    PreparedPage& operator[](std::size_t index);
    const PreparedPage& at(std::size_t index) const;
    const PreparedPage& front() const { return (*this)[0]; }
    const PreparedPage& back() const { return (*this)[size() - 1]; }
    PreparedPage& front() { return (*this)[0]; }
    PreparedPage& back() { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    /// Adds an empty page at the end and returns it; the pages before it may leave memory.
    PreparedPage& emplace_back();
    void push_back(PreparedPage page);
    /// Takes page `index` out; the pages after it move up.
    void erase(std::size_t index);

    /// How many bytes of pages stay in memory before pages go to the temporary file.
    void setMemoryBudget(std::size_t bytes);
    std::size_t memoryBudget() const noexcept { return budget_; }
    /// Whether some page has gone to the temporary file.
    bool spilled() const noexcept { return file_ != nullptr; }

private:
    struct Slot {
        std::unique_ptr<PreparedPage> page; // null while the page waits in the file
        PageSpillFile::Place place;         // where the file holds it; offset -1: not written yet
        std::size_t bytes = 0;              // in memory, as last measured
        bool changed = true;                // differs from what the file holds
        bool unmeasured = false;            // changed since last measured; listed in unmeasured_
        std::list<std::size_t>::iterator used;
    };

    PreparedPage& resident(std::size_t index, bool changing) const;
    void touch(std::size_t index) const;
    void markUnmeasured(std::size_t index) const;
    void fitBudget() const;
    PreparedPage& append(std::unique_ptr<PreparedPage> page);
    /// Whether page `index` is among the last kKeptPages asked for.
    bool recentlyUsed(std::size_t index) const;
    /// Writes page `index` to the file unless the file already holds it as it is.
    void store(std::size_t index) const;
    void evict(std::size_t index) const;
    void copyFrom(const PageList& other);
    void clear();

    mutable std::vector<Slot> slots_;
    mutable std::list<std::size_t> used_; // resident pages, least recently asked for first
    mutable std::vector<std::size_t> unmeasured_;
    mutable std::size_t residentBytes_ = 0;
    mutable std::shared_ptr<PageSpillFile> file_;
    std::size_t budget_ = kDefaultBudget;
};

} // namespace report
