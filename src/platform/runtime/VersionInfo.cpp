/*
 * Finds the version block in an ELF file's section and answers queries on a copy of it in memory.
 * ElfSections locates the section, readBlock checks and loads it, and BlockReader walks the copy
 * by offsets. Callers ask for the size, have their buffer filled with getFileVersionInfo, then
 * pass that buffer to verQueryValue. The answers point into the buffer, so they last no longer
 * than it does.
 */
#include "platform/runtime/VersionInfo.h"

#include "platform/runtime/VersionBlock.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <cstring>
#include <elf.h>
#include <optional>

namespace platform {

namespace {

// A short read counts as failure and may leave `out` partly overwritten. T must be a plain
// structure, because the file's bytes go straight into it.
template <class T> bool readAt(QFile& file, quint64 offset, T& out) {
    return file.seek(static_cast<qint64>(offset)) &&
           file.read(reinterpret_cast<char*>(&out), sizeof(T)) == static_cast<qint64>(sizeof(T));
}

// Section headers are read directly into Elf64_Shdr, so class, byte order and entry size must all
// match before an offset is computed from an index.
bool isElf64LittleEndian(const Elf64_Ehdr& header) {
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_shentsize == sizeof(Elf64_Shdr);
}

// Section headers of an ELF file, with the extended counts that files of many sections use.
class ElfSections {
public:
    // Must succeed before find is used: it sets the section count and loads the header of the name
    // table that find compares against.
    bool open(QFile& file) {
        if (!readAt(file, 0, header_) || !isElf64LittleEndian(header_) || header_.e_shoff == 0)
            return false;
        Elf64_Shdr first{};
        if (!readAt(file, header_.e_shoff, first))
            return false;
        // A section count too large for the 16-bit field is stored as 0 there, with the real one
        // in sh_size of section 0; a name index that does not fit is in its sh_link.
        count_ = header_.e_shnum != 0 ? header_.e_shnum : first.sh_size;
        namesIndex_ = header_.e_shstrndx != SHN_XINDEX ? header_.e_shstrndx : first.sh_link;
        return namesIndex_ < count_ && section(file, namesIndex_, names_);
    }

    bool section(QFile& file, quint64 index, Elf64_Shdr& out) const {
        return index < count_ && readAt(file, header_.e_shoff + index * sizeof(Elf64_Shdr), out);
    }

    std::optional<Elf64_Shdr> find(QFile& file, const char* wanted) const {
        // The terminating zero is compared too, 11 bytes for ".wxversion", so a longer name that
        // merely starts the same does not match.
        const std::size_t wantedSize = std::strlen(wanted) + 1;
        // Section 0 is the reserved entry and has no name to compare.
        for (quint64 i = 1; i < count_; ++i) {
            Elf64_Shdr candidate{};
            // A header whose name would run past the name table is skipped and the search goes on.
            if (!section(file, i, candidate) || candidate.sh_name + wantedSize > names_.sh_size)
                continue;
            if (!file.seek(static_cast<qint64>(names_.sh_offset + candidate.sh_name)))
                return std::nullopt;
            if (file.read(static_cast<qint64>(wantedSize)) ==
                QByteArray(wanted, static_cast<qsizetype>(wantedSize)))
                return candidate;
        }
        return std::nullopt;
    }

private:
    Elf64_Ehdr header_{};
    Elf64_Shdr names_{};
    quint64 count_ = 0;
    quint64 namesIndex_ = 0;
};

std::uint16_t u16At(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Putting the number together byte by byte works at odd addresses and on a host of either byte
// order.
std::uint32_t u32At(const unsigned char* p) {
    return u16At(p) | (std::uint32_t(u16At(p + 2)) << 16);
}

// 16 MiB, the largest section that is read into memory.
constexpr std::uint32_t kMaxBlock = 16u << 20;

// The version block of a file, checked to be whole.
std::optional<QByteArray> readBlock(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ElfSections sections;
    if (!sections.open(file))
        return std::nullopt;
    const auto section = sections.find(file, kVersionSection);
    // A NOBITS section occupies no bytes in the file. The minimum size ensures that the mark and
    // the length field read below are there.
    if (!section || section->sh_type == SHT_NOBITS || section->sh_size < versionblock::kHeaderSize ||
        section->sh_size > kMaxBlock || !file.seek(static_cast<qint64>(section->sh_offset)))
        return std::nullopt;
    QByteArray block = file.read(static_cast<qint64>(section->sh_size));
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    // The size comparison comes first, so a short read ends the test before the bytes are looked
    // at.
    if (block.size() != static_cast<qsizetype>(section->sh_size) || std::memcmp(bytes, "WXVI", 4) != 0 ||
        u32At(bytes + 4) > block.size() || u32At(bytes + 4) < versionblock::kHeaderSize)
        return std::nullopt;
    // Bytes after the stated length are dropped: a 128-byte section whose block states 120 yields
    // 120.
    block.truncate(u32At(bytes + 4));
    return block;
}

// A walk over a block in memory that never reads past its stated length.
class BlockReader {
public:
    // A null block or one without the mark keeps length_ at 0, which makes valid() false. The
    // first 8 bytes are read before a length is known, so the buffer must hold at least those.
    explicit BlockReader(const void* block)
        : base_(static_cast<const unsigned char*>(block)) {
        if (base_ && std::memcmp(base_, "WXVI", 4) == 0)
            length_ = u32At(base_ + 4);
    }

    bool valid() const { return length_ >= versionblock::kHeaderSize; }
    // This and the accessors below read the header unchecked, so valid() has to be true first.
    bool hasFixed() const { return (u16At(base_ + 10) & 1) != 0; }
    std::uint16_t translationCount() const { return u16At(base_ + 12); }
    std::uint16_t tableCount() const { return u16At(base_ + 14); }
    std::size_t fixedOffset() const { return versionblock::kHeaderSize; }
    std::size_t translationsOffset() const {
        return fixedOffset() + (hasFixed() ? versionblock::kFixedSize : 0);
    }
    // With fixed information and one translation the tables start at 16 + 52 + 4 = 72.
    std::size_t tablesOffset() const { return translationsOffset() + translationCount() * 4u; }

    // Subtracting instead of adding avoids overflow: with length 100, offset 96 and size 8, the
    // test is 8 <= 4 and fails.
    bool fits(std::size_t offset, std::size_t size) const {
        return offset <= length_ && size <= length_ - offset;
    }
    const unsigned char* at(std::size_t offset) const { return base_ + offset; }

    /// Offset of the value of `key` in the table of `code`, with its length in characters.
    std::optional<std::pair<std::size_t, std::uint32_t>> findString(std::uint32_t code,
                                                                    const QString& key) const {
        // Tables carry no byte size, so those with another code are walked entry by entry too, to
        // reach the next one. The first matching key wins.
        std::size_t offset = tablesOffset();
        for (std::uint16_t t = 0; t < tableCount(); ++t) {
            if (!fits(offset, versionblock::kTableHeaderSize))
                return std::nullopt;
            const std::uint32_t tableCode = u32At(at(offset));
            const std::uint16_t entries = u16At(at(offset + 4));
            offset += versionblock::kTableHeaderSize;
            for (std::uint16_t e = 0; e < entries; ++e) {
                if (!fits(offset, versionblock::kEntryHeaderSize))
                    return std::nullopt;
                const std::size_t keyLength = u16At(at(offset));
                const std::size_t valueLength = u32At(at(offset + 4));
                const std::size_t keyOffset = offset + versionblock::kEntryHeaderSize;
                // For an entry at 80 with an 11-character key, the key is at 88 and the value at
                // 112; a 4-character value ends at 122, so the next entry starts at 124.
                const std::size_t valueOffset = keyOffset + (keyLength + 1) * 2;
                if (!fits(keyOffset, (keyLength + 1) * 2) || !fits(valueOffset, (valueLength + 1) * 2))
                    return std::nullopt;
                if (tableCode == code && textAt(keyOffset, keyLength).compare(key, Qt::CaseInsensitive) == 0)
                    return std::make_pair(valueOffset, static_cast<std::uint32_t>(valueLength));
                offset = versionblock::align4(valueOffset + (valueLength + 1) * 2);
            }
        }
        return std::nullopt;
    }

private:
    // The caller must have checked the range with fits.
    QString textAt(std::size_t offset, std::size_t length) const {
        QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
        for (std::size_t i = 0; i < length; ++i)
            text[static_cast<qsizetype>(i)] = QChar(u16At(at(offset + 2 * i)));
        return text;
    }

    const unsigned char* base_;
    std::uint32_t length_ = 0;
};

// Returns true in every case so that it can close a chain of conditions. The size is in bytes for
// numeric parts and in characters for strings.
bool answer(const BlockReader& reader, std::size_t offset, std::uint32_t size, void** buffer,
            std::uint32_t* length) {
    *buffer = const_cast<unsigned char*>(reader.at(offset));
    *length = size;
    return true;
}

// The length test refuses "C0A04B0", which parses but has 7 characters; "0C0A04B0" gives language
// 0x0C0A in the high half.
std::optional<std::uint32_t> parseCode(const QString& code) {
    bool ok = false;
    const std::uint32_t value = code.toUInt(&ok, 16);
    return ok && code.size() == 8 ? std::optional<std::uint32_t>(value) : std::nullopt;
}

} // namespace

std::uint32_t getFileVersionInfoSize(const QString& path, std::uint32_t* handle) {
    if (handle)
        *handle = 0;
    const auto block = readBlock(path);
    return block ? static_cast<std::uint32_t>(block->size()) : 0;
}

// Reads the file again, independently of the size call, and accepts a buffer smaller than the
// block as long as the header fits.
bool getFileVersionInfo(const QString& path, std::uint32_t /*handle*/, std::uint32_t size, void* data) {
    const auto block = readBlock(path);
    if (!block || !data || size < versionblock::kHeaderSize)
        return false;
    // With a 200-byte block and a size of 120, 120 bytes are copied and the length field becomes
    // 120, which is where BlockReader then stops.
    const std::uint32_t copied = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(block->size()));
    auto* out = static_cast<unsigned char*>(data);
    std::memcpy(out, block->constData(), copied);
    // A cut block states the length it really has.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<unsigned char>(copied >> (8 * i));
    return true;
}

// Both outputs are cleared before the block is examined, so a failed query leaves null and 0.
bool verQueryValue(const void* block, const QString& subBlock, void** buffer, std::uint32_t* length) {
    if (!buffer || !length)
        return false;
    *buffer = nullptr;
    *length = 0;
    const BlockReader reader(block);
    if (!reader.valid())
        return false;
    // Empty parts are dropped, so a lone backslash leaves no parts and asks for the fixed
    // information, which is returned from its signature on.
    const QStringList parts = subBlock.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return reader.hasFixed() && reader.fits(reader.fixedOffset(), versionblock::kFixedSize) &&
               answer(reader, reader.fixedOffset(), versionblock::kFixedSize, buffer, length);
    if (parts.size() == 2 && parts[0].compare(u"VarFileInfo", Qt::CaseInsensitive) == 0 &&
        parts[1].compare(u"Translation", Qt::CaseInsensitive) == 0) {
        const std::uint32_t bytes = reader.translationCount() * 4u;
        return bytes > 0 && reader.fits(reader.translationsOffset(), bytes) &&
               answer(reader, reader.translationsOffset(), bytes, buffer, length);
    }
    if (parts.size() == 3 && parts[0].compare(u"StringFileInfo", Qt::CaseInsensitive) == 0) {
        const auto code = parseCode(parts[1]);
        const auto found = code ? reader.findString(*code, parts[2]) : std::nullopt;
        // The reported length counts the terminating zero: a 5-character value gives 6.
        return found && answer(reader, found->first, found->second + 1, buffer, length);
    }
    return false;
}

} // namespace platform
