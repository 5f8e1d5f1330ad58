#include "host/ExtraParamParser.h"
#include "host/QtPrint.h"
#include "suite/session/SessionGlobals.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    QString text;
    QStringList params;
    QString condition;
};

const QString tab = QStringLiteral("\t");

TEST(ExtraParamParser, SplitsTheWorkedExamples) {
    const Row rows[] = {
        {u"a b \"c d\" AND x=1"_qs, {u"a"_qs, u"b"_qs, u"c d"_qs, u"x=1"_qs}, u"AND"_qs},
        {u"a b \"c d\" \"AND x=1\""_qs, {u"a"_qs, u"b"_qs, u"c d"_qs}, u"AND x=1"_qs},
        {u"x \"and a=1\" \"AND b=2\""_qs, {u"x"_qs}, u"and a=1"_qs},
        {u"a  b"_qs, {u"a"_qs, u"b"_qs}, {}},
        {u"\"  padded  \" z"_qs, {u"padded"_qs, u"z"_qs}, {}},
        {u"\"a\"b c"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}, {}},
        {u"  a b"_qs, {u""_qs, u"a"_qs, u"b"_qs}, {}},
        {u"\"\" x"_qs, {u""_qs, u"x"_qs}, {}},
        {u"\"c d"_qs, {u""_qs, u"c"_qs, u"d"_qs}, {}},
        {u"a"_qs + tab + u"b c"_qs, {u"a"_qs + tab + u"b"_qs, u"c"_qs}, {}},
        {u"andamio=1 x"_qs, {u"x"_qs}, u"andamio=1"_qs},
        {u"a a"_qs, {u"a"_qs, u"a"_qs}, {}},
    };
    for (const Row& row : rows) {
        const ExtraParams parsed = parseExtraParams(row.text);
        EXPECT_EQ(parsed.params, row.params) << row.text.toStdString();
        EXPECT_EQ(parsed.condition, row.condition) << row.text.toStdString();
    }
}

TEST(ExtraParamParser, EdgeCases) {
    const Row rows[] = {
        // a lone quoted condition
        {u"\"AND x=1\""_qs, {}, u"AND x=1"_qs},
        // conditions in any case keep their own case; the first wins, the others are gone
        {u"And a=1 and b=2 AND"_qs, {u"a=1"_qs, u"b=2"_qs}, u"And"_qs},
        // fewer than three characters never count; "AN" is no condition
        {u"an AN x"_qs, {u"an"_qs, u"AN"_qs, u"x"_qs}, {}},
        // control characters right before a word or a quote are trimmed, a blank after them leaves an entry
        {u"\x01\x02word"_qs, {u"word"_qs}, {}},
        {u"\x01\"q r\""_qs, {u"q r"_qs}, {}},
        {u"\x01 word"_qs, {u""_qs, u"word"_qs}, {}},
        // a quote after a word's first characters ends the word and opens a quoted parameter
        {u"ab\"c d\" e"_qs, {u"ab"_qs, u"c d"_qs, u"e"_qs}, {}},
        {u"ab\""_qs, {u"ab"_qs, u""_qs}, {}},
        // trailing blanks and control characters end the string
        {u"a \x03\x04  "_qs, {u"a"_qs}, {}},
    };
    for (const Row& row : rows) {
        const ExtraParams parsed = parseExtraParams(row.text);
        EXPECT_EQ(parsed.params, row.params) << row.text.toStdString();
        EXPECT_EQ(parsed.condition, row.condition) << row.text.toStdString();
    }
}

TEST(ExtraParamParser, HandlesStringsBeyondSixteenBitCountsInFull) {
    // 20,000 parameters, then a condition and a word that lie far past position 32,767.
    QStringList words;
    for (int i = 0; i < 20000; ++i)
        words << QStringLiteral("p%1").arg(i % 10000, 4, 10, QChar(u'0'));
    const QString longWord(40000, u'w');
    const QString text = words.join(u' ') + u" \"AND big=1\" " + longWord;
    ASSERT_GT(text.size(), 32767);
    const ExtraParams parsed = parseExtraParams(text);
    ASSERT_EQ(parsed.params.size(), 20001);
    EXPECT_EQ(parsed.params.first(), QStringLiteral("p0000"));
    EXPECT_EQ(parsed.params[19999], QStringLiteral("p9999"));
    EXPECT_EQ(parsed.params.last(), longWord);
    EXPECT_EQ(parsed.condition, QStringLiteral("AND big=1"));
}

TEST(ParsearParametros, RewritesTheGlobalsWithANewListEachRun) {
    gStParHpv = QStringLiteral("uno \"AND x=1\"");
    ParsearParametros();
    QStringList* first = gSlParams;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, QStringList{QStringLiteral("uno")});
    EXPECT_EQ(gStParHpv, QStringLiteral("AND x=1"));

    gStParHpv = QStringLiteral("dos tres");
    ParsearParametros();
    EXPECT_NE(gSlParams, first);
    EXPECT_EQ(*gSlParams, (QStringList{QStringLiteral("dos"), QStringLiteral("tres")}));
    EXPECT_TRUE(gStParHpv.isEmpty());
    // Whoever kept the earlier list may still read it.
    EXPECT_EQ(*first, QStringList{QStringLiteral("uno")});
}

} // namespace
