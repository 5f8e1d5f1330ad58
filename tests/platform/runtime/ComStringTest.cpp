/*
 * Checks the BSTR functions: the memory layout around the text, lengths with embedded zeros, null
 * handling, and conversion to and from QString, with SysFreeString releasing each string.
 */
#include "platform/runtime/ComString.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(ComString, KeepsItsByteLengthBeforeTheTextAndAZeroAfterIt) {
    BSTR text = SysAllocString(u"Nómina");
    ASSERT_NE(text, nullptr);
    std::uint32_t prefix = 0;
    // The prefix sits in the 4 bytes before the address that callers hold; 6 units of 2 bytes make
    // 12.
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 12u);
    EXPECT_EQ(SysStringLen(text), 6u);
    EXPECT_EQ(SysStringByteLen(text), 12u);
    EXPECT_EQ(text[6], u'\0');
    EXPECT_EQ(fromBstr(text), QStringLiteral("Nómina"));
    SysFreeString(text);
}

TEST(ComString, LengthCountsEmbeddedZerosAndNullIsEmpty) {
    BSTR text = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(fromBstr(text), QString(QStringLiteral("a%1b").arg(QChar(0))));
    SysFreeString(text);

    // With no source text the 4 units come back zeroed; the loop runs to index 4 to cover the
    // terminator too.
    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(zeroed[i], u'\0');
    SysFreeString(zeroed);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(fromBstr(nullptr).isEmpty());
    SysFreeString(nullptr);
}

TEST(ComString, RoundTripsARuntimeString) {
    const QString original = QStringLiteral("{E8A07F31-6D92-4B5C-A71F-0C3E58D2694B}");
    BSTR copy = toBstr(original);
    EXPECT_EQ(SysStringLen(copy), static_cast<std::uint32_t>(original.size()));
    EXPECT_EQ(fromBstr(copy), original);
    SysFreeString(copy);

    // A null QString still yields an allocated string of length 0, unlike SysAllocString(nullptr),
    // which returns null.
    BSTR empty = toBstr(QString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

} // namespace
