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

// A field of 8 takes the first 8 units, fewer where the 8th would split a character.
TEST(RuntimeText, LeftCutsAtACharacterBoundary) {
    const struct {
        QString text;
        QString left;
    } cases[] = {
        {u"ADMINISTRADOR"_qs, u"ADMINIST"_qs},
        {u"CORTO"_qs, u"CORTO"_qs},
        {u"OCHOCHAR"_qs, u"OCHOCHAR"_qs},
        {u"ABCDEFG\U0001F600X"_qs, u"ABCDEFG"_qs},         // an emoji across units 8 and 9
        {u"ABCDEFGE\u0301X"_qs, u"ABCDEFG"_qs},            // E and its combining accent
        {u"ABCDEF\U0001F600X"_qs, u"ABCDEF\U0001F600"_qs}, // the pair ends at 8
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::leftAtCharacterBoundary(c.text, 8), c.left) << c.text.toStdString();
}

} // namespace
