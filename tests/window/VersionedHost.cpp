// A host program whose version block names the Spanish table first. Built twice: with a file
// description longer than the window takes, and with the description only in the second table.
#include "platform/runtime/VersionBlock.h"

namespace {

#define WX_TEN u"0123456789"
#define WX_HUNDRED WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN

#ifdef WX_DESCRIPTION_IN_SECOND_TABLE
constexpr platform::VersionString kSpanish[] = {{u"CompanyName", u"Nómina Ejemplo"}};
#else
constexpr platform::VersionString kSpanish[] = {
    {u"FileDescription", u"DESCRIPCIÓN " WX_HUNDRED WX_HUNDRED WX_HUNDRED}};
#endif
constexpr platform::VersionString kEnglish[] = {{u"FileDescription", u"SECOND TABLE"}};
constexpr platform::VersionStringTable kTables[] = {{0x0409, 0x04E4, kEnglish}, {0x0C0A, 0x04E4, kSpanish}};
constexpr platform::VersionTranslation kTranslations[] = {{0x0C0A, 0x04E4}, {0x0409, 0x04E4}};
constexpr platform::VersionSpec kSpec{kTranslations, kTables, std::nullopt};

WX_VERSION_BLOCK(kVersionBlock, kSpec);

} // namespace

int main() {
    return 0;
}
