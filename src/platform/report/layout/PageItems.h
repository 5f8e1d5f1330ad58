#pragma once
// Report engine, layout and prepared pages: SharedRun, PageItems.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace report {

/// A run of items several pages hold alike (a page header's, a page footer's), kept once: the pages
/// point to the same block, each with the few items that differ on it (the page number) in their place.
template <typename Item> struct SharedRun {
    using Block = std::vector<Item>;
    std::shared_ptr<const Block> block;
    std::vector<std::pair<std::uint32_t, Item>> patches; // by position

    std::size_t size() const noexcept { return block ? block->size() : 0; }
    const Item& operator[](std::size_t index) const {
        const auto found =
            std::lower_bound(patches.begin(), patches.end(), index,
                             [](const auto& patch, std::size_t at) { return patch.first < at; });
        return found != patches.end() && found->first == index ? found->second : (*block)[index];
    }

    /// `items` as a run: on the last block when all but a quarter of them match it, else on a new block
    /// that becomes the last. `same` tells two items apart bit for bit.
    template <typename Same>
    static SharedRun of(Block&& items, std::shared_ptr<const Block>& last, Same same) {
        SharedRun run;
        if (items.empty())
            return run;
        if (last && last->size() == items.size()) {
            std::vector<std::uint32_t> differ;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (!same(items[i], (*last)[i]))
                    differ.push_back(std::uint32_t(i));
            if (differ.size() * 4 <= items.size()) {
                for (const std::uint32_t i : differ)
                    run.patches.emplace_back(i, std::move(items[i]));
                run.block = last;
                return run;
            }
        }
        last = std::make_shared<const Block>(std::move(items));
        run.block = last;
        return run;
    }
};

/// One kind of item of a prepared page in drawing order: the run shared with other pages at its start,
/// the page's own items, the shared run at its end. Reads as a vector; changing an item, or adding one
/// after the end's run, first copies the shared items into the page's own.
template <typename Item> class PageItems {
public:
    using Block = typename SharedRun<Item>::Block;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;
        const_iterator(const PageItems* items, std::size_t index)
            : items_(items)
            , index_(index) {}
        reference operator*() const { return (*items_)[index_]; }
        pointer operator->() const { return &(*items_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const PageItems* items_;
        std::size_t index_;
    };

    PageItems() = default;
    PageItems(std::initializer_list<Item> items)
        : own_(items) {}
    PageItems& operator=(std::initializer_list<Item> items) {
        *this = PageItems(items);
        return *this;
    }

    std::size_t size() const noexcept { return lead_.size() + own_.size() + trail_.size(); }
    bool empty() const noexcept { return size() == 0; }
    const Item& operator[](std::size_t index) const {
        const std::size_t own = index - lead_.size(); // wraps round below the start's run
        return own < own_.size() ? own_[own] : shared(index);
    }
    Item& operator[](std::size_t index) {
        unshare();
        return own_[index];
    }
    const Item& at(std::size_t index) const {
        if (index >= size())
            throw std::out_of_range("PageItems::at");
        return (*this)[index];
    }
    const Item& front() const { return (*this)[0]; }
    const Item& back() const { return (*this)[size() - 1]; }
    Item& front() { return (*this)[0]; }
    Item& back() { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(Item item) { emplace_back(std::move(item)); }
    template <typename... Args> Item& emplace_back(Args&&... args) {
        if (trail_.block)
            unshare();
        return own_.emplace_back(std::forward<Args>(args)...);
    }
    void reserve(std::size_t count) { own_.reserve(count); }
    void clear() { *this = PageItems(); }

    /// Makes the items from `from` (of all) on the end's run, shared with `last` where they match it.
    template <typename Same>
    void shareTrailing(std::size_t from, std::shared_ptr<const Block>& last, Same same) {
        if (trail_.block || from < lead_.size() || from >= size())
            return;
        const auto first = own_.begin() + std::ptrdiff_t(from - lead_.size());
        Block items(std::make_move_iterator(first), std::make_move_iterator(own_.end()));
        own_.erase(first, own_.end());
        trail_ = SharedRun<Item>::of(std::move(items), last, same);
    }
    /// Makes all the page's own items the start's run (called when only the page header is on it).
    template <typename Same> void shareLeading(std::shared_ptr<const Block>& last, Same same) {
        if (lead_.block || trail_.block)
            return;
        lead_ = SharedRun<Item>::of(std::move(own_), last, same);
        own_.clear();
    }

    const SharedRun<Item>& lead() const noexcept { return lead_; }
    const std::vector<Item>& own() const noexcept { return own_; }
    const SharedRun<Item>& trail() const noexcept { return trail_; }
    /// The three parts as they are; for reading back a page kept in a file.
    void assign(SharedRun<Item> lead, std::vector<Item> own, SharedRun<Item> trail) {
        lead_ = std::move(lead);
        own_ = std::move(own);
        trail_ = std::move(trail);
    }

private:
    // Out of line: the page's own items are read inline wherever items are read, these seldom.
    [[gnu::noinline]] const Item& shared(std::size_t index) const {
        return index < lead_.size() ? lead_[index] : trail_[index - lead_.size() - own_.size()];
    }

    [[gnu::noinline]] void unshare() {
        if (!lead_.block && !trail_.block)
            return;
        std::vector<Item> all;
        all.reserve(size());
        for (const Item& item : std::as_const(*this))
            all.push_back(item);
        own_ = std::move(all);
        lead_ = {};
        trail_ = {};
    }

    SharedRun<Item> lead_;
    std::vector<Item> own_;
    SharedRun<Item> trail_;
};

} // namespace report
