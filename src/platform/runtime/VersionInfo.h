#pragma once
// Platform runtime: VersionInfo.

#include "platform/runtime/Export.h"

#include <QString>
#include <cstdint>

namespace platform {

// The version information that an executable carries in its ".wxversion" section (layout in
// VersionBlock.h), read with the contract of the classic version API.

/// Size in bytes of the file's version block, 0 when the file has none (or is no 64-bit ELF file,
/// or cannot be read). Sets *handle to 0 when given.
WX_EXPORT std::uint32_t getFileVersionInfoSize(const QString& path, std::uint32_t* handle);

/// Copies the file's version block into `data`, at most `size` bytes. A block cut short keeps a
/// consistent length, so queries never read past what was copied. False when the file has no block
/// or `size` cannot hold the block's header.
WX_EXPORT bool getFileVersionInfo(const QString& path, std::uint32_t handle, std::uint32_t size, void* data);

/// Looks a value up in a block that getFileVersionInfo filled:
///   "\"                                  the fixed information, `length` in bytes
///   "\VarFileInfo\Translation"           the table of 32-bit entries (language in the low 16 bits,
///                                        code page in the high 16 bits), `length` in bytes
///   "\StringFileInfo\LLLLCCCC\Name"      a zero-terminated UTF-16 text, `length` in characters
///                                        counting the terminator
/// `buffer` receives an address inside `block`. Names and codes compare without regard to case.
/// False (and `length` 0) when the value is not there.
WX_EXPORT bool verQueryValue(const void* block, const QString& subBlock, void** buffer,
                             std::uint32_t* length);

} // namespace platform
