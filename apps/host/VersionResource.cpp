// The host program's version information, read back by the module for the application's title.
#include "platform/runtime/VersionBlock.h"

namespace {

// The version stands here as text and again as numbers in kSpec, where 0x00010000, 0 reads in
// 16-bit halves as 1.0.0.0. Change them together.
constexpr platform::VersionString kStrings[] = {
    {u"CompanyName", u"Nómina y Personal"}, {u"FileDescription", u"GESTION Y ADMON. DE REC. HUMANOS"},
    {u"FileVersion", u"1.0.0.0"},           {u"InternalName", u"wxhost"},
    {u"OriginalFilename", u"wxhost"},       {u"ProductName", u"GESTION Y ADMON. DE REC. HUMANOS"},
    {u"ProductVersion", u"1.0.0.0"},
};
// The pair of numbers is repeated in kTranslations below; the two entries have to stay equal, so
// that the listed translation has its string table.
constexpr platform::VersionStringTable kTables[] = {{0x0409, 0x04E4, kStrings}};
constexpr platform::VersionTranslation kTranslations[] = {{0x0409, 0x04E4}};
constexpr platform::VersionSpec kSpec{kTranslations, kTables,
                                      platform::FixedFileInfo{0x00010000, 0, 0x00010000, 0}};

WX_VERSION_BLOCK(kVersionBlock, kSpec);

} // namespace
