#pragma once
// Platform runtime: ComString.

#include "platform/runtime/Export.h"

#include <QString>
#include <cstdint>

namespace platform {

/// A COM string: UTF-16 text preceded by a 32-bit length in bytes and followed by a zero character.
/// The pointer addresses the text. Null counts as the empty string.
using BSTR = char16_t*;

/// Allocates a copy of a zero-terminated text; null gives null.
WX_EXPORT BSTR SysAllocString(const char16_t* text);
/// Allocates `length` characters copied from `text`, or zeroed when `text` is null.
WX_EXPORT BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length);
/// Length in characters, without the terminator; 0 for null.
WX_EXPORT std::uint32_t SysStringLen(BSTR text);
/// Length in bytes, without the terminator; 0 for null.
WX_EXPORT std::uint32_t SysStringByteLen(BSTR text);
/// Frees a string allocated by these functions; null is ignored.
WX_EXPORT void SysFreeString(BSTR text);

/// A copy of a COM string as a runtime string (null gives the empty string).
WX_EXPORT QString fromBstr(BSTR text);
/// A newly allocated COM string holding `text`; the caller frees it with SysFreeString.
WX_EXPORT BSTR toBstr(const QString& text);

} // namespace platform
