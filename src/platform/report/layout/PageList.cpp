#include "platform/report/layout/PageList.h"

#include "platform/report/layout/PageStream.h"
#include "platform/runtime/Errors.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <stdexcept>

namespace report {

/// The temporary file pages wait in; pages are only ever appended, so copies of a list can share it.
/// Its failures are said in Spanish; the system's own words go to the details.
class PageList::SpillFile {
    inline static const QString kCreateFailed = QStringLiteral(
        "No se pudo crear el archivo temporal de las páginas del informe. Revise que la carpeta temporal "
        "exista, admita escritura y tenga espacio libre.");
    inline static const QString kWriteFailed = QStringLiteral(
        "No se pudieron guardar las páginas del informe en el archivo temporal. Revise que el disco de la "
        "carpeta temporal tenga espacio libre.");
    inline static const QString kReadFailed =
        QStringLiteral("No se pudieron leer las páginas del informe del archivo temporal.");

public:
    SpillFile() {
        if (!file_.open())
            throw platform::Error(kCreateFailed, file_.errorString());
    }

    qint64 append(const QByteArray& bytes) {
        const qint64 at = file_.size();
        if (!file_.seek(at) || file_.write(bytes) != bytes.size())
            throw platform::Error(kWriteFailed, file_.errorString());
        return at;
    }

    QByteArray read(qint64 offset, qint64 length) {
        QByteArray bytes;
        if (file_.seek(offset))
            bytes = file_.read(length);
        if (bytes.size() != length)
            throw platform::Error(kReadFailed, file_.errorString());
        return bytes;
    }

private:
    QTemporaryFile file_;
};

namespace {

template <typename T> std::size_t bytesOf(const std::vector<T>& items) {
    return items.capacity() * sizeof(T);
}

// What a page holds in memory, near enough to keep to a budget.
std::size_t bytesOf(const PreparedPage& page) {
    std::size_t bytes =
        sizeof(PreparedPage) + bytesOf(page.texts) + bytesOf(page.lines) + bytesOf(page.images);
    for (const TextItem& text : page.texts)
        bytes += std::size_t(text.text.capacity()) * sizeof(QChar);
    return bytes;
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
        to.offset = from.offset;
        to.length = from.length;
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
    slots_.emplace_back();
    const std::size_t index = slots_.size() - 1;
    slots_[index].page = std::make_unique<PreparedPage>();
    slots_[index].used = used_.insert(used_.end(), index);
    markUnmeasured(index);
    fitBudget();
    return *slots_[index].page;
}

void PageList::push_back(PreparedPage page) {
    slots_.emplace_back();
    const std::size_t index = slots_.size() - 1;
    slots_[index].page = std::make_unique<PreparedPage>(std::move(page));
    slots_[index].used = used_.insert(used_.end(), index);
    markUnmeasured(index);
    fitBudget();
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
        QByteArray bytes = file_->read(slot.offset, slot.length);
        QDataStream in(&bytes, QIODevice::ReadOnly);
        in.setVersion(kPageStreamVersion);
        auto page = std::make_unique<PreparedPage>();
        readWrittenPage(in, *page);
        slot.page = std::move(page);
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

void PageList::evict(std::size_t index) const {
    Slot& slot = slots_[index];
    if (slot.changed || slot.offset < 0) {
        if (!file_)
            file_ = std::make_shared<SpillFile>();
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(kPageStreamVersion);
        writePage(out, *slot.page);
        slot.offset = file_->append(bytes);
        slot.length = bytes.size();
        slot.changed = false;
    }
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
