/*
 * Checks the small text tests made on SQL: two ways of finding WHERE, and what counts as an
 * identifier.
 */
#include "suite/sql/SqlTextChecks.h"

#include <gtest/gtest.h>

namespace {

// The value list counts "WHERE" anywhere in a line; the query-by-example button only the word.
TEST(SqlTextChecks, TheTwoWhereRulesDifferOnlyInsideLongerNames) {
    const struct {
        QStringList lines;
        bool word;
        bool anywhere;
    } cases[] = {
        {{u"SELECT A FROM T WHERE A = 1"_qs}, true, true},
        {{u"select a from t"_qs, u"where a = 1"_qs}, true, true},
        {{u"SELECT NOWHERE FROM T"_qs}, false, true},
        {{u"SELECT WHERE_AT FROM T"_qs}, false, true},
        {{u"SELECT A FROM T"_qs, u"ORDER BY A"_qs}, false, false},
        {{}, false, false},
    };
    for (const auto& c : cases) {
        // The word rule gets the lines joined by a newline, so a "where" that opens the second
        // line still stands as a word; the other rule gets the list itself.
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        EXPECT_EQ(holdsWhereWord(c.lines.join(u'\n')), c.word);
        EXPECT_EQ(anyLineHoldsWhere(c.lines), c.anywhere);
    }
}

TEST(SqlTextChecks, IdentifiersAreAsciiWordsNotStartingWithADigit) {
    for (const char* name : {"COD_EMPR", "_x1", "a"})
        EXPECT_TRUE(isSqlIdentifier(QString::fromLatin1(name))) << name;
    // Each name breaks one rule: empty, leading digit, blank, semicolon, quote, dot, and a letter
    // outside ASCII.
    for (const QString& name : {u""_qs, u"1ABC"_qs, u"A B"_qs, u"A;DROP"_qs, u"A\""_qs, u"T.A"_qs, u"AÑO"_qs})
        EXPECT_FALSE(isSqlIdentifier(name)) << name.toStdString();
}

} // namespace
