#pragma once
// Platform runtime: VersionString, VersionStringTable, VersionTranslation, FixedFileInfo, VersionSpec, ...

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// A version block as an executable carries it in its ELF section ".wxversion". All numbers are
// little-endian; every part starts on a 4-byte boundary of the block.
//
//   header      "WXVI", u32 total length in bytes, u16 format (1), u16 flags (bit 0: fixed info),
//               u16 translation count, u16 string-table count
//   fixed info  13 x u32 (signature 0xFEEF04BD, structure version, then the FixedFileInfo fields),
//               only when flag bit 0 is set
//   translations  u32 each: language in the low 16 bits, code page in the high 16 bits
//   string tables u32 code (language << 16 | code page, the "LLLLCCCC" of a query), u16 entry count,
//               u16 zero, then per entry: u16 key length, u16 zero, u32 value length (characters,
//               terminators not counted), the key's UTF-16 and a zero, the value's UTF-16 and a zero,
//               zero bytes up to the next 4-byte boundary

inline constexpr char kVersionSection[] = ".wxversion";
inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

struct VersionString {
    std::u16string_view key;
    std::u16string_view value;
};

struct VersionStringTable {
    std::uint16_t language;
    std::uint16_t codePage;
    std::span<const VersionString> strings;
};

struct VersionTranslation {
    std::uint16_t language;
    std::uint16_t codePage;
};

/// The numeric part of a version block, laid out as the fixed file information of the classic API
/// after its signature and structure version.
struct FixedFileInfo {
    std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
    std::uint32_t productVersionMS = 0, productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0, fileFlags = 0, fileOS = 0, fileType = 0, fileSubtype = 0;
    std::uint32_t fileDateMS = 0, fileDateLS = 0;
};

struct VersionSpec {
    std::span<const VersionTranslation> translations;
    std::span<const VersionStringTable> tables;
    std::optional<FixedFileInfo> fixed;
};

namespace versionblock {

inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kFixedSize = 13 * 4;
inline constexpr std::size_t kTableHeaderSize = 8;
inline constexpr std::size_t kEntryHeaderSize = 8;

constexpr std::size_t align4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

constexpr std::size_t entrySize(const VersionString& s) {
    return align4(kEntryHeaderSize + (s.key.size() + 1 + s.value.size() + 1) * 2);
}

class Writer {
public:
    constexpr explicit Writer(unsigned char* out)
        : out_(out) {}
    constexpr void u16(std::uint16_t v) {
        byte(v & 0xFF);
        byte(v >> 8);
    }
    constexpr void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    constexpr void text(std::u16string_view s) {
        for (char16_t c : s)
            u16(c);
        u16(0);
    }
    constexpr void padTo4() {
        while (pos_ % 4 != 0)
            byte(0);
    }

private:
    constexpr void byte(unsigned v) { out_[pos_++] = static_cast<unsigned char>(v); }
    unsigned char* out_;
    std::size_t pos_ = 0;
};

} // namespace versionblock

/// Size in bytes of the block that `versionSpec` describes.
constexpr std::size_t versionBlockSize(const VersionSpec& versionSpec) {
    std::size_t size = versionblock::kHeaderSize + (versionSpec.fixed ? versionblock::kFixedSize : 0) +
                       versionSpec.translations.size() * 4;
    for (const auto& table : versionSpec.tables) {
        size += versionblock::kTableHeaderSize;
        for (const auto& s : table.strings)
            size += versionblock::entrySize(s);
    }
    return size;
}

/// Writes the block that `versionSpec` describes to `out`, which holds versionBlockSize(versionSpec) bytes.
constexpr void writeVersionBlock(const VersionSpec& versionSpec, unsigned char* out) {
    versionblock::Writer h(out);
    h.u16(static_cast<std::uint16_t>('W' | ('X' << 8)));
    h.u16(static_cast<std::uint16_t>('V' | ('I' << 8)));
    h.u32(static_cast<std::uint32_t>(versionBlockSize(versionSpec)));
    h.u16(1);
    h.u16(versionSpec.fixed ? 1 : 0);
    h.u16(static_cast<std::uint16_t>(versionSpec.translations.size()));
    h.u16(static_cast<std::uint16_t>(versionSpec.tables.size()));
    if (versionSpec.fixed) {
        const FixedFileInfo& f = *versionSpec.fixed;
        for (std::uint32_t v : {kFixedFileInfoSignature, 0x00010000u, f.fileVersionMS, f.fileVersionLS,
                                f.productVersionMS, f.productVersionLS, f.fileFlagsMask, f.fileFlags,
                                f.fileOS, f.fileType, f.fileSubtype, f.fileDateMS, f.fileDateLS})
            h.u32(v);
    }
    for (const auto& t : versionSpec.translations)
        h.u32(t.language | (std::uint32_t(t.codePage) << 16));
    for (const auto& table : versionSpec.tables) {
        h.u32((std::uint32_t(table.language) << 16) | table.codePage);
        h.u16(static_cast<std::uint16_t>(table.strings.size()));
        h.u16(0);
        for (const auto& s : table.strings) {
            h.u16(static_cast<std::uint16_t>(s.key.size()));
            h.u16(0);
            h.u32(static_cast<std::uint32_t>(s.value.size()));
            h.text(s.key);
            h.text(s.value);
            h.padTo4();
        }
    }
}

/// The block as a constant, for an executable to carry:
///   WX_VERSION_BLOCK(kVersion, versionSpec);
template <std::size_t N>
constexpr std::array<unsigned char, N> buildVersionBlock(const VersionSpec& versionSpec) {
    std::array<unsigned char, N> block{};
    writeVersionBlock(versionSpec, block.data());
    return block;
}

} // namespace platform

/// Places the version block of `versionSpec` in the executable's ".wxversion" section.
#define WX_VERSION_BLOCK(name, versionSpec)                                                                  \
    __attribute__((section(".wxversion"), used)) constexpr auto name =                                       \
        ::platform::buildVersionBlock<::platform::versionBlockSize(versionSpec)>(versionSpec)
