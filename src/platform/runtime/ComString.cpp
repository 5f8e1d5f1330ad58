/*
 * Builds length-prefixed UTF-16 strings on the C heap and converts them to and from QString. One
 * block holds the 4-byte length, the text and a zero, and callers hold a pointer to the text. Both
 * allocating paths end in SysAllocStringLen; reading the length and freeing step back through
 * prefixOf.
 */
#include "platform/runtime/ComString.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace platform {

namespace {

// The byte length sits right before the text, as the system's strings keep it.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Needs a non-null pointer that SysAllocStringLen returned; its callers test for null first.
std::uint32_t* prefixOf(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

std::size_t lengthOf(const char16_t* text) {
    std::size_t length = 0;
    while (text[length] != u'\0')
        ++length;
    return length;
}

} // namespace

BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length) {
    // The byte count must fit the 32-bit prefix.
    if (length > (std::numeric_limits<std::uint32_t>::max() - kPrefix) / sizeof(char16_t) - 1)
        throw std::bad_alloc();
    const std::size_t bytes = std::size_t(length) * sizeof(char16_t);
    auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block)
        throw std::bad_alloc();
    // The terminator is not counted: "abc" takes 4 + 6 + 2 = 12 bytes and its prefix holds 6.
    const auto byteLength = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byteLength, kPrefix);
    auto* result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = u'\0';
    return result;
}

BSTR SysAllocString(const char16_t* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(lengthOf(text)));
}

std::uint32_t SysStringByteLen(BSTR text) {
    return text ? *prefixOf(text) : 0;
}

std::uint32_t SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(char16_t);
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(prefixOf(text));
}

QString fromBstr(BSTR text) {
    // The length comes from the prefix, so zero characters inside the text survive.
    return text ? QString(reinterpret_cast<const QChar*>(text), SysStringLen(text)) : QString();
}

BSTR toBstr(const QString& text) {
    return SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::uint32_t>(text.size()));
}

} // namespace platform
