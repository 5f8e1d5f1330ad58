/*
 * Translates export names to ordinals and back by searching one table, so both directions agree.
 */
#include "host/Ordinals.h"

const std::array<ExportOrdinal, 12> kExportOrdinals = {{
    {"CambiarTamanoW", 1},
    {"CambiarTamano", 2},
    {"CambiarAltura", 3},
    {"getServerPublicTW", 4},
    {"getServerNameNetW", 5},
    {"getServerGuidNetW", 6},
    {"WOpLoadDllW", 7},
    {"getServerPublicT", 8},
    {"getServerNameNet", 9},
    {"getServerGuidNet", 10},
    {"WOpUnLoadDll", 11},
    {"WOpLoadDll", 12},
}};

int ordinalOf(std::string_view name) {
    // The match is exact, including case and suffix: "WOpLoadDll" gives 12, "WOpLoadDllW" gives 7.
    for (const auto& entry : kExportOrdinals)
        if (entry.name == name)
            return entry.ordinal;
    // No entry uses 0, so it can signal an unknown name.
    return 0;
}

std::string_view exportOfOrdinal(int ordinal) {
    for (const auto& entry : kExportOrdinals)
        if (entry.ordinal == ordinal)
            return entry.name;
    return {};
}
