// Carries a version block with two translations, two string tables and a value longer than any
// caller's cut-off.
#include "platform/runtime/VersionBlock.h"

namespace {

#define WX_TEN u"0123456789"
#define WX_HUNDRED WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN WX_TEN

constexpr platform::VersionString kEnglish[] = {
    {u"CompanyName", u"Nómina Ejemplo"},
    {u"FileDescription", u"PROGRAMA DE PRUEBA"},
    {u"FileVersion", u"1.2.3.4"},
    {u"Comments", WX_HUNDRED WX_HUNDRED WX_HUNDRED},
};
constexpr platform::VersionString kSpanish[] = {
    {u"FileDescription", u"PROGRAMA DE PRUEBA EN ESPAÑOL"},
};
constexpr platform::VersionStringTable kTables[] = {{0x0409, 0x04E4, kEnglish}, {0x0C0A, 0x04E4, kSpanish}};
constexpr platform::VersionTranslation kTranslations[] = {{0x0409, 0x04E4}, {0x0C0A, 0x04E4}};
constexpr platform::VersionSpec kSpec{kTranslations, kTables,
                                      platform::FixedFileInfo{0x00010002, 0x00030004}};

WX_VERSION_BLOCK(kVersionBlock, kSpec);

} // namespace

int main() {
    return 0;
}
