#pragma once
// Report engine, layout and prepared pages: PageSpillFile.

#include "platform/report/layout/PreparedPage.h"

#include <QTemporaryFile>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace report {

/// The temporary file pages wait in while they are out of memory, read only by this process: pages
/// are packed in the machine's own byte order, each distinct text style is kept once (here, in
/// memory) and a page names it by number, and a run of items pages share is written once and named by
/// number too. Pages are only ever appended, so copies of a page list can share the file. Its failures
/// are said in Spanish; the system's own words go to the details.
class PageSpillFile {
public:
    struct Place {
        qint64 offset = -1;
        qint64 length = 0;
    };

    PageSpillFile();
    ~PageSpillFile();
    PageSpillFile(const PageSpillFile&) = delete;
    PageSpillFile& operator=(const PageSpillFile&) = delete;

    Place write(const PreparedPage& page);
    PreparedPage read(const Place& place);

private:
    /// The shared runs of one kind of item met so far: each is written to the file the first time a
    /// page that holds it is, and read back from it only when no page in memory still holds it.
    template <typename Item> struct Blocks {
        using Block = typename SharedRun<Item>::Block;
        struct Known {
            std::weak_ptr<const Block> block;
            Place place;
        };
        std::vector<Known> known;                            // by number - 1
        std::unordered_map<const Block*, std::uint32_t> ids; // a block in memory -> its number
    };
    class Packer;
    class Unpacker;

    Place append(const Packer& packed);
    std::vector<char> bytesAt(const Place& place);
    std::uint32_t styleOf(const TextItem& item);
    template <typename Item> std::uint32_t blockId(Blocks<Item>& blocks, const SharedRun<Item>& run);
    template <typename Item>
    std::shared_ptr<const typename Blocks<Item>::Block> block(Blocks<Item>& blocks, std::uint32_t id);

    QTemporaryFile file_;
    qint64 end_ = 0;
    std::vector<char> buffer_;                                     // reused between pages
    std::vector<TextItem> styles_;                                 // all of a text but its box and its words
    std::unordered_multimap<std::size_t, std::uint32_t> styleIds_; // hash -> number
    std::uint32_t lastStyle_ = 0;
    Blocks<TextItem> textBlocks_;
    Blocks<LineItem> lineBlocks_;
    Blocks<ImageItem> imageBlocks_;
};

} // namespace report
