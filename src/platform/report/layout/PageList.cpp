#include "platform/report/layout/PageList.h"

#include "platform/report/layout/PageSpillFile.h"

#include <stdexcept>

namespace report {

namespace {

// The words a text holds beside the item, in a block of the heap of their own whose header and rounding
// cost about kTextBlockBytes more; lines and pictures hold nothing beside.
constexpr std::size_t kTextBlockBytes = 32;

std::size_t heldBy(const TextItem& item) {
    const auto letters = std::size_t(item.text.capacity());
    return letters > 0 ? kTextBlockBytes + letters * sizeof(QChar) : 0;
}
std::size_t heldBy(const LineItem&) {
    return 0;
}
std::size_t heldBy(const ImageItem&) {
    return 0;
}

template <typename T> std::size_t bytesOf(const std::vector<T>& items) {
    std::size_t bytes = items.capacity() * sizeof(T);
    for (const T& item : items)
        bytes += heldBy(item);
    return bytes;
}

// A shared run costs each page that holds it its share of the block.
template <typename T> std::size_t bytesOf(const SharedRun<T>& run) {
    std::size_t bytes = run.patches.capacity() * sizeof(run.patches.front());
    for (const auto& patch : run.patches)
        bytes += heldBy(patch.second);
    if (run.block)
        bytes += bytesOf(*run.block) / std::size_t(std::max(1L, run.block.use_count()));
    return bytes;
}

template <typename T> std::size_t bytesOf(const PageItems<T>& items) {
    return bytesOf(items.lead()) + bytesOf(items.own()) + bytesOf(items.trail());
}

// What a page holds in memory, near enough to keep to a budget.
std::size_t bytesOf(const PreparedPage& page) {
    return sizeof(PreparedPage) + bytesOf(page.texts) + bytesOf(page.lines) + bytesOf(page.images);
}

} // namespace

PageList::PageList() = default;
PageList::~PageList() = default;

PageList::PageList(const PageList& other) {
    copyFrom(other);
}

PageList& PageList::operator=(const PageList& other) {
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

PageList::PageList(PageList&& other) noexcept
    : slots_(std::move(other.slots_))
    , used_(std::move(other.used_))
    , unmeasured_(std::move(other.unmeasured_))
    , residentBytes_(other.residentBytes_)
    , file_(std::move(other.file_))
    , budget_(other.budget_) {
    other.clear();
}

PageList& PageList::operator=(PageList&& other) noexcept {
    if (this != &other) {
        slots_ = std::move(other.slots_);
        used_ = std::move(other.used_);
        unmeasured_ = std::move(other.unmeasured_);
        residentBytes_ = other.residentBytes_;
        file_ = std::move(other.file_);
        budget_ = other.budget_;
        other.clear();
    }
    return *this;
}

void PageList::clear() {
    slots_.clear();
    used_.clear();
    unmeasured_.clear();
    residentBytes_ = 0;
    file_.reset();
}

void PageList::copyFrom(const PageList& other) {
    budget_ = other.budget_;
    file_ = other.file_;
    residentBytes_ = other.residentBytes_;
    unmeasured_ = other.unmeasured_;
    slots_.resize(other.slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& from = other.slots_[i];
        Slot& to = slots_[i];
        to.place = from.place;
        to.bytes = from.bytes;
        to.changed = from.changed;
        to.unmeasured = from.unmeasured;
        to.used = used_.end();
    }
    // In the other's order of use, so both let the same pages go first.
    for (const std::size_t index : other.used_) {
        slots_[index].page = std::make_unique<PreparedPage>(*other.slots_[index].page);
        slots_[index].used = used_.insert(used_.end(), index);
    }
}

const PreparedPage& PageList::operator[](std::size_t index) const {
    return resident(index, false);
}

PreparedPage& PageList::operator[](std::size_t index) {
    return resident(index, true);
}

const PreparedPage& PageList::at(std::size_t index) const {
    if (index >= size())
        throw std::out_of_range("PageList::at");
    return (*this)[index];
}

PreparedPage& PageList::emplace_back() {
    return append(std::make_unique<PreparedPage>());
}

void PageList::push_back(PreparedPage page) {
    append(std::make_unique<PreparedPage>(std::move(page)));
}

PreparedPage& PageList::append(std::unique_ptr<PreparedPage> page) {
    // Once pages go to the file, the one just finished is written while it is fresh in the cache, and
    // the one finished kKeptPages before leaves memory while it is still near: written or freed long
    // after, a page costs a cache miss for every text of it.
    if (file_ && !slots_.empty()) {
        store(slots_.size() - 1);
        if (slots_.size() > kKeptPages) {
            const std::size_t older = slots_.size() - 1 - kKeptPages;
            if (slots_[older].page && !recentlyUsed(older))
                evict(older);
        }
    }
    slots_.emplace_back();
    const std::size_t index = slots_.size() - 1;
    slots_[index].page = std::move(page);
    slots_[index].used = used_.insert(used_.end(), index);
    markUnmeasured(index);
    fitBudget();
    return *slots_[index].page;
}

void PageList::erase(std::size_t index) {
    if (index >= size())
        throw std::out_of_range("PageList::erase");
    Slot& gone = slots_[index];
    if (gone.page) {
        residentBytes_ -= std::min(residentBytes_, gone.bytes);
        used_.erase(gone.used);
    }
    slots_.erase(slots_.begin() + std::ptrdiff_t(index));
    for (std::size_t& used : used_)
        if (used > index)
            --used;
    std::erase(unmeasured_, index);
    for (std::size_t& pending : unmeasured_)
        if (pending > index)
            --pending;
    fitBudget();
}

void PageList::setMemoryBudget(std::size_t bytes) {
    budget_ = bytes;
    fitBudget();
}

PreparedPage& PageList::resident(std::size_t index, bool changing) const {
    Slot& slot = slots_[index];
    if (!slot.page) {
        slot.page = std::make_unique<PreparedPage>(file_->read(slot.place));
        slot.changed = false;
        slot.used = used_.insert(used_.end(), index);
        slot.bytes = bytesOf(*slot.page);
        residentBytes_ += slot.bytes;
        fitBudget();
    } else {
        touch(index);
    }
    if (changing) {
        slot.changed = true;
        markUnmeasured(index);
    }
    return *slot.page;
}

void PageList::markUnmeasured(std::size_t index) const {
    Slot& slot = slots_[index];
    if (!slot.unmeasured) {
        slot.unmeasured = true;
        unmeasured_.push_back(index);
    }
}

void PageList::touch(std::size_t index) const {
    Slot& slot = slots_[index];
    if (std::next(slot.used) != used_.end())
        used_.splice(used_.end(), used_, slot.used);
}

// Pages handed out to be changed are measured at the next fit, when they hold what was put in them; the
// one still being filled (the last handed out) stays listed to be measured again.
void PageList::fitBudget() const {
    for (const std::size_t index : unmeasured_) {
        Slot& slot = slots_[index];
        slot.unmeasured = false;
        if (!slot.page)
            continue;
        residentBytes_ -= std::min(residentBytes_, slot.bytes);
        slot.bytes = bytesOf(*slot.page);
        residentBytes_ += slot.bytes;
    }
    const bool keepLast = !unmeasured_.empty();
    const std::size_t last = keepLast ? unmeasured_.back() : 0;
    unmeasured_.clear();
    if (keepLast)
        markUnmeasured(last);
    while (residentBytes_ > budget_ && used_.size() > kKeptPages)
        evict(used_.front());
}

bool PageList::recentlyUsed(std::size_t index) const {
    std::size_t seen = 0;
    for (auto it = used_.rbegin(); it != used_.rend() && seen < kKeptPages; ++it, ++seen)
        if (*it == index)
            return true;
    return false;
}

void PageList::store(std::size_t index) const {
    Slot& slot = slots_[index];
    if (!slot.page || (!slot.changed && slot.place.offset >= 0))
        return;
    if (!file_)
        file_ = std::make_shared<PageSpillFile>();
    slot.place = file_->write(*slot.page);
    slot.changed = false;
}

void PageList::evict(std::size_t index) const {
    store(index);
    Slot& slot = slots_[index];
    residentBytes_ -= std::min(residentBytes_, slot.bytes);
    used_.erase(slot.used);
    slot.used = used_.end();
    slot.page.reset();
    if (slot.unmeasured) {
        slot.unmeasured = false;
        std::erase(unmeasured_, index);
    }
}

} // namespace report
