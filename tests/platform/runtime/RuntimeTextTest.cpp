#include "platform/runtime/RuntimeText.h"

#include <gtest/gtest.h>

namespace {

// Codes 0 to 32 go, and only those: a no-break space or DEL stays, which QString::trimmed would not keep.
TEST(RuntimeText, TrimTakesOffCodesUpToBlankOnly) {
    const struct {
        QString text;
        QString trimmed;
    } cases[] = {
        {u"  word  "_qs, u"word"_qs},     {u"\x01\t\r\n word \x1f"_qs, u"word"_qs},
        {u" a b "_qs, u"a b"_qs},         {u"\u00a0word\u00a0"_qs, u"\u00a0word\u00a0"_qs},
        {u"\x7fword"_qs, u"\x7fword"_qs}, {u" \t\x01 "_qs, QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::trimControls(c.text), c.trimmed) << c.text.toStdString();
}

} // namespace
