/*
 * Packs prepared pages into bytes appended to one temporary file, and rebuilds a page from the
 * place its append returned. A Packer turns the page into bytes and calls back into the file
 * object for the numbers of styles and shared blocks; a block met for the first time is appended
 * at once, so it lies before the page that names it. An Unpacker must take fields in exactly the
 * order Packer put them, since the bytes carry no names or types. The tables behind the numbers
 * live only in this object and only grow, so a place stays readable as long as the object lives,
 * and not without it.
 */
#include "platform/report/layout/PageSpillFile.h"

#include "platform/runtime/Errors.h"

#include <QHashFunctions>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <unistd.h>

namespace report {

namespace {

const QString kCreateFailed = QStringLiteral(
    "No se pudo crear el archivo temporal de las páginas del informe. Revise que la carpeta temporal "
    "exista, admita escritura y tenga espacio libre.");
const QString kWriteFailed = QStringLiteral(
    "No se pudieron guardar las páginas del informe en el archivo temporal. Revise que el disco de la "
    "carpeta temporal tenga espacio libre.");
const QString kReadFailed =
    QStringLiteral("No se pudieron leer las páginas del informe del archivo temporal.");

static_assert(std::is_trivially_copyable_v<LineItem> && std::is_trivially_copyable_v<ImageItem>,
              "lines and pictures are copied to the file as they are in memory");

// The system's words for the last failure.
QString systemError() {
    // Reads errno, so it has to run before any other system call can replace the failure being
    // reported.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What a style's hash is made of; equal styles are then compared whole.
std::size_t hashOfStyle(const TextItem& item) {
    // Uses only fields that identicalStyle compares, so identical styles get equal hashes. The
    // reverse does not hold: an invalid colour can give the same rgba() as a real one, and the
    // whole comparison tells them apart.
    return qHashMulti(0, item.font, quint8(item.hAlign), quint8(item.vAlign), item.frames, item.frameWidth,
                      item.gapPx, item.fill.rgba(), item.frameColor.rgba(), item.wordWrap, quint8(item.band));
}

// A text's box as its sides: left, top, width, height, as QRectF keeps them.
using Sides = std::array<double, 4>;
Sides sidesOf(const QRectF& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Exact where == is not: 0.0 and -0.0 count as different, so a side left out of the file comes
// back with the very bits it had.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A packed text's flags: bit i, side i is the previous text's; then these.
constexpr std::uint8_t kNullText = 16;
constexpr std::uint8_t kLatin1Text = 32;
constexpr std::uint8_t kKnownColumn = 64; // left and width are a column's met before, by number

/// What packing and unpacking remember of the boxes before, alike: the previous text's box, and the
/// last columns (left and width) met, which the texts of the next row use again.
struct Boxes {
    // Column numbers run from 0 to 7, so kNone can never be one of them.
    static constexpr std::uint8_t kColumns = 8;
    static constexpr std::uint8_t kNone = 0xFF;
    Sides last{};
    std::array<std::array<double, 2>, kColumns> columns{};
    std::uint8_t next = 0;

    std::uint8_t columnOf(const Sides& sides) const {
        for (std::uint8_t i = 0; i < kColumns; ++i)
            if (sameBits(columns[i][0], sides[0]) && sameBits(columns[i][1], sides[2]))
                return i;
        return kNone;
    }
    // The slots are a ring: the ninth column takes slot 0 and the first one is forgotten. Both
    // directions must call this for the same texts in the same order, or a column number would
    // mean different boxes to each.
    void remember(const Sides& sides) {
        columns[next] = {sides[0], sides[2]};
        next = std::uint8_t((next + 1) % kColumns);
    }
    // Left and width written out: they become a column.
    static bool newColumn(std::uint8_t flags) { return !(flags & kKnownColumn) && (~flags & 5) != 0; }
};

// Clears the box and the words, so the style table does not keep every first text alive, and a
// text unpacked from a style starts out with null words.
TextItem styleOnly(const TextItem& item) {
    TextItem style = item;
    style.rect = {};
    style.text = {};
    return style;
}

} // namespace

/// Packs into a buffer that only ever grows, so that packing costs the copies and nothing more.
class PageSpillFile::Packer {
public:
    Packer(PageSpillFile& file, std::vector<char>& out)
        : file_(file)
        , out_(out) {}

    const char* data() const { return out_.data(); }
    // The bytes packed, not the buffer's size, which may be larger from doubling or from an
    // earlier, longer page.
    std::size_t size() const { return used_; }

    void page(const PreparedPage& page) {
        put(page.size);
        put(page.printable);
        items(page.texts, file_.textBlocks_);
        items(page.lines, file_.lineBlocks_);
        items(page.images, file_.imageBlocks_);
    }

    // A side of a box that is the previous text's (the top and height of a row) is not written again,
    // nor the left and width of a column met shortly before; words of Latin-1 letters take a byte each.
    void item(const TextItem& item) {
        const Sides sides = sidesOf(item.rect);
        std::uint8_t flags = 0;
        for (std::size_t i = 0; i < sides.size(); ++i)
            if (sameBits(sides[i], boxes_.last[i]))
                flags |= std::uint8_t(1u << i);
        // 5 is bits 0 and 2, left and width. A column is looked for only when one of them differs
        // from the previous text's. Say the last box was 10, 50, 30, 5 and this one is 40, 50, 30,
        // 5: flags are 14, and if (40, 30) is a known column they become 14 | 64 | 5 = 79, so one
        // byte replaces the left side's eight.
        const std::uint8_t column = (~flags & 5) != 0 ? boxes_.columnOf(sides) : Boxes::kNone;
        if (column != Boxes::kNone)
            flags |= kKnownColumn | 5;
        const bool latin1 = isLatin1(item.text);
        flags |= item.text.isNull() ? kNullText : latin1 ? kLatin1Text : 0;
        put(flags);
        put(file_.styleOf(item));
        if (column != Boxes::kNone)
            put(column);
        for (std::size_t i = 0; i < sides.size(); ++i)
            if (!(flags & (1u << i)))
                put(sides[i]);
        // Comes after the sides are written, and tests the same flags the unpacker will read, so
        // both add the same columns.
        if (Boxes::newColumn(flags))
            boxes_.remember(sides);
        boxes_.last = sides;
        // Null text is only a flag, with no length after it; an empty text that is not null writes
        // length 0. The two therefore stay distinct, as identical() requires.
        if (item.text.isNull())
            return;
        // Counts UTF-16 units, not bytes: "Año" is 3 and takes 3 bytes, while "5 €" is also 3 but
        // takes 6, because one letter past U+00FF makes the whole text go out in two-byte units.
        const auto length = std::uint32_t(item.text.size());
        put(length);
        if (!latin1)
            return append(item.text.constData(), std::size_t(length) * sizeof(QChar));
        char* to = grow(length);
        for (const QChar c : item.text)
            *to++ = char(c.unicode());
    }
    void item(const LineItem& item) { put(item); }
    void item(const ImageItem& item) { put(item); }

    // The remembered boxes start afresh with each list, so a list can be unpacked without knowing
    // what was packed before it. A shared block depends on this, being read apart from any page.
    template <typename Item> void list(const std::vector<Item>& items) {
        put(std::uint32_t(items.size()));
        boxes_ = {};
        for (const Item& one : items)
            item(one);
    }

private:
    static bool isLatin1(const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    }

    // Returns room for `count` bytes at the end. The pointer holds only until the next call, since
    // growing may move the buffer.
    char* grow(std::size_t count) {
        if (used_ + count > out_.size())
            out_.resize(std::max(2 * out_.size(), used_ + count));
        char* at = out_.data() + used_;
        used_ += count;
        return at;
    }

    void append(const void* bytes, std::size_t count) { std::memcpy(grow(count), bytes, count); }

    // Only plain bytes may pass here; the assertion keeps out types such as QString, whose bytes
    // are a pointer to words held elsewhere.
    template <typename T> void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        append(&value, sizeof value);
    }

    template <typename Item> void run(const SharedRun<Item>& run, Blocks<Item>& blocks) {
        // May append the block to the file in the middle of packing a page. That is why blockId
        // packs into a buffer of its own: buffer_ is then holding the unfinished page.
        put(file_.blockId(blocks, run));
        put(std::uint32_t(run.patches.size()));
        boxes_ = {};
        for (const auto& [at, patch] : run.patches) {
            put(at);
            item(patch);
        }
    }

    template <typename Item> void items(const PageItems<Item>& items, Blocks<Item>& blocks) {
        run(items.lead(), blocks);
        list(items.own());
        run(items.trail(), blocks);
    }

    PageSpillFile& file_;
    std::vector<char>& out_;
    std::size_t used_ = 0;
    Boxes boxes_;
};

/// Reads back what Packer wrote.
class PageSpillFile::Unpacker {
public:
    Unpacker(PageSpillFile& file, const std::vector<char>& bytes)
        : file_(file)
        , at_(bytes.data())
        , end_(bytes.data() + bytes.size()) {}

    PreparedPage page() {
        PreparedPage page;
        take(page.size);
        take(page.printable);
        items(page.texts, file_.textBlocks_);
        items(page.lines, file_.lineBlocks_);
        items(page.images, file_.imageBlocks_);
        return page;
    }

    void item(TextItem& item) {
        std::uint8_t flags = 0;
        std::uint32_t style = 0;
        take(flags);
        take(style);
        // The number indexes a vector, so one out of range is reported as a read failure instead
        // of being followed.
        if (style >= file_.styles_.size())
            throw platform::Error(kReadFailed, QStringLiteral("estilo %1 desconocido").arg(style));
        item = file_.styles_[style];
        // A reference, not a copy: sides whose bit is set keep the previous text's value, and once
        // the others are taken this is already the box the next text compares with.
        Sides& sides = boxes_.last;
        if (flags & kKnownColumn) {
            std::uint8_t column = 0;
            take(column);
            if (column >= Boxes::kColumns)
                throw platform::Error(kReadFailed, QStringLiteral("columna %1 desconocida").arg(column));
            sides[0] = boxes_.columns[column][0];
            sides[2] = boxes_.columns[column][1];
        }
        // A known column arrives with bits 0 and 2 set, so only top and height can still follow
        // it.
        for (std::size_t i = 0; i < sides.size(); ++i)
            if (!(flags & (1u << i)))
                take(sides[i]);
        if (Boxes::newColumn(flags))
            boxes_.remember(sides);
        item.rect = QRectF(sides[0], sides[1], sides[2], sides[3]);
        // The words are already null, from the style copied above.
        if (flags & kNullText)
            return;
        std::uint32_t length = 0;
        take(length);
        if (flags & kLatin1Text) {
            need(length);
            item.text = QString::fromLatin1(at_, qsizetype(length));
            at_ += length;
            return;
        }
        need(std::size_t(length) * sizeof(QChar));
        item.text = QString(reinterpret_cast<const QChar*>(at_), qsizetype(length));
        at_ += std::size_t(length) * sizeof(QChar);
    }
    void item(LineItem& item) { take(item); }
    void item(ImageItem& item) { take(item); }

    template <typename Item> std::vector<Item> list() {
        std::uint32_t count = 0;
        take(count);
        std::vector<Item> items(count);
        boxes_ = {};
        for (Item& one : items)
            item(one);
        return items;
    }

private:
    // Compares with what is left rather than moving at_ first, so the pointer never passes the
    // end.
    void need(std::size_t bytes) const {
        if (std::size_t(end_ - at_) < bytes)
            throw platform::Error(kReadFailed, QStringLiteral("página incompleta"));
    }

    template <typename T> void take(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        need(sizeof value);
        // Values lie one after another without padding, so at_ may not be aligned for T; copying
        // bytes works at any address.
        std::memcpy(static_cast<void*>(&value), at_, sizeof value);
        at_ += sizeof value;
    }

    template <typename Item> SharedRun<Item> run(Blocks<Item>& blocks) {
        SharedRun<Item> run;
        std::uint32_t id = 0, patches = 0;
        take(id);
        take(patches);
        run.block = file_.block(blocks, id);
        run.patches.resize(patches);
        boxes_ = {};
        for (auto& [at, patch] : run.patches) {
            take(at);
            item(patch);
        }
        return run;
    }

    template <typename Item> void items(PageItems<Item>& items, Blocks<Item>& blocks) {
        // Lead and own are read in statements of their own because C++ does not fix the order in
        // which arguments are evaluated; only the trailing run, last in the file, is left to the
        // call.
        SharedRun<Item> lead = run(blocks);
        std::vector<Item> own = list<Item>();
        items.assign(std::move(lead), std::move(own), run(blocks));
    }

    PageSpillFile& file_;
    const char* at_;
    const char* end_;
    Boxes boxes_;
};

// Opening creates the file under a unique name, and gives the handle that append and bytesAt use.
PageSpillFile::PageSpillFile() {
    if (!file_.open())
        throw platform::Error(kCreateFailed, file_.errorString());
}

// QTemporaryFile deletes the file from disk as it is destroyed.
PageSpillFile::~PageSpillFile() = default;

PageSpillFile::Place PageSpillFile::write(const PreparedPage& page) {
    // The packer starts at the beginning of buffer_, overwriting the page before, and keeps the
    // room already allocated.
    Packer packer(*this, buffer_);
    packer.page(page);
    return append(packer);
}

PreparedPage PageSpillFile::read(const Place& place) {
    // The bytes are a temporary that lives until the end of this expression, just as long as the
    // unpacker's pointers into it are used.
    return Unpacker(*this, bytesAt(place)).page();
}

// Straight to the system, past Qt's buffer and its seeks: the file is only appended to and read at
// known places.
PageSpillFile::Place PageSpillFile::append(const Packer& packed) {
    // Taken before the loop, which moves end_ forward with each partial write. If a later write
    // fails, the bytes already written stay unused and the next append starts after them.
    const Place place{end_, qint64(packed.size())};
    const char* from = packed.data();
    std::size_t left = packed.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(file_.handle(), from, left, off_t(end_));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so the details then give the file's name.
        if (written <= 0)
            throw platform::Error(kWriteFailed, written < 0 ? systemError() : file_.fileName());
        from += written;
        left -= std::size_t(written);
        end_ += written;
    }
    return place;
}

std::vector<char> PageSpillFile::bytesAt(const Place& place) {
    std::vector<char> bytes(std::size_t(place.length));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t read = ::pread(file_.handle(), bytes.data() + done, bytes.size() - done,
                                     off_t(place.offset) + off_t(done));
        if (read < 0 && errno == EINTR)
            continue;
        // 0 means the file ended before the place did.
        if (read <= 0)
            throw platform::Error(kReadFailed, read < 0 ? systemError() : file_.fileName());
        done += std::size_t(read);
    }
    return bytes;
}

std::uint32_t PageSpillFile::styleOf(const TextItem& item) {
    // Texts of a row mostly share one style: the last one found is tried first.
    if (lastStyle_ < styles_.size() && identicalStyle(styles_[lastStyle_], item))
        return lastStyle_;
    // Distinct styles may share a hash, so every entry under it is compared before a new number is
    // given. Numbers are positions in styles_, which never loses or reorders entries, so pages
    // already written keep their meaning.
    const std::size_t hash = hashOfStyle(item);
    for (auto [it, end] = styleIds_.equal_range(hash); it != end; ++it)
        if (identicalStyle(styles_[it->second], item))
            return lastStyle_ = it->second;
    lastStyle_ = std::uint32_t(styles_.size());
    styles_.push_back(styleOnly(item));
    styleIds_.emplace(hash, lastStyle_);
    return lastStyle_;
}

template <typename Item>
std::uint32_t PageSpillFile::blockId(Blocks<Item>& blocks, const SharedRun<Item>& run) {
    // 0 stands for no block, so real numbers start at 1 and sit at number - 1 in `known`.
    if (!run.block)
        return 0;
    const auto found = blocks.ids.find(run.block.get());
    // A number names the block while it lives; one freed and made again at its address is another.
    if (found != blocks.ids.end() && blocks.known[found->second - 1].block.lock() == run.block)
        return found->second;
    std::vector<char> bytes;
    Packer packer(*this, bytes);
    packer.list(*run.block);
    // If the append throws, nothing is recorded, and the block is written again the next time it
    // is met.
    blocks.known.push_back({run.block, append(packer)});
    const auto id = std::uint32_t(blocks.known.size());
    // Replaces the entry of a freed block that had this address. The old one stays in `known`, so
    // pages that name its number can still read it.
    blocks.ids[run.block.get()] = id;
    return id;
}

template <typename Item>
std::shared_ptr<const typename PageSpillFile::Blocks<Item>::Block> PageSpillFile::block(Blocks<Item>& blocks,
                                                                                        std::uint32_t id) {
    if (id == 0)
        return nullptr;
    if (id > blocks.known.size())
        throw platform::Error(kReadFailed, QStringLiteral("bloque %1 desconocido").arg(id));
    auto& known = blocks.known[id - 1];
    // Pages read back share the block other pages still hold, rather than each getting a copy.
    if (auto alive = known.block.lock())
        return alive;
    auto block = std::make_shared<const typename Blocks<Item>::Block>(
        Unpacker(*this, bytesAt(known.place)).list<Item>());
    // Both tables now point at the new copy: later reads share it while it lives, and a page
    // holding it that is written again finds the same number instead of appending the block twice.
    known.block = block;
    blocks.ids[block.get()] = id;
    return block;
}

} // namespace report
