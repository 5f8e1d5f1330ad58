#pragma once
// Module edge: ExportOrdinal.

#include <array>
#include <string_view>

/// An exported entry point with the ordinal under which hosts that want ordinals find it.
struct ExportOrdinal {
    std::string_view name;
    int ordinal;
};

/// The module's twelve exports.
extern const std::array<ExportOrdinal, 12> kExportOrdinals;

/// The ordinal of an export, 0 when the name is none of the twelve.
int ordinalOf(std::string_view name);
/// The export of an ordinal, empty when there is none.
std::string_view exportOfOrdinal(int ordinal);
