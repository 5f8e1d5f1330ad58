#include "platform/runtime/SearchText.h"

#include <gtest/gtest.h>

namespace {

// What a clerk types against what the data holds: both sides fold to the same key.
TEST(SearchText, KeysIgnoreCaseAndAccents) {
    const struct {
        QString typed;
        QString stored;
    } same[] = {
        {u"alvarez"_qs, u"Álvarez"_qs},
        {u"NUNEZ"_qs, u"Núñez"_qs},
        {u"garcia"_qs, u"GARCÍA"_qs},
        {u"muller"_qs, u"Müller"_qs},
        {u"conceição"_qs, u"CONCEICAO"_qs},
        {u"o'brien"_qs, u"O'Brien"_qs},
        // Stored decomposed, as text pasted from some systems is: the marks come apart from the letters.
        {u"nunez"_qs, u"Nu\u0301n\u0303ez"_qs},
        {u"Núñez"_qs, u"NU\u0301N\u0303EZ"_qs},
    };
    for (const auto& c : same)
        EXPECT_EQ(platform::searchKey(c.typed), platform::searchKey(c.stored)) << c.stored.toStdString();
}

// Folding never makes different letters equal, and a mark with nothing under it is kept.
TEST(SearchText, KeysKeepWhatIsNotAnAccent) {
    EXPECT_NE(platform::searchKey(u"Nuñez"), platform::searchKey(u"Nunes"));
    EXPECT_EQ(platform::searchKey(u"\u0301"), u"\u0301"_qs);
    EXPECT_EQ(platform::searchKey(u"a\U0001F600b"), u"a\U0001F600b"_qs);
    EXPECT_TRUE(platform::searchKey(u"").isEmpty());
}

} // namespace
