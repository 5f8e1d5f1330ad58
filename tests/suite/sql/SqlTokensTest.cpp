// One table of command texts, each run through every question the module asks of SQL text.
#include "suite/sql/SqlTokens.h"

#include <gtest/gtest.h>

namespace {

QString marks(const SqlTokens& tokens) {
    return sqlNumberMarks(tokens, [](int n) { return QStringLiteral("$%1").arg(n); });
}

TEST(SqlTokens, EveryQuestionOnOneTableOfTexts) {
    const struct Case {
        const char* text;
        const char* placeholders; // joined with ","
        bool several;
        const char* firstWord;
        bool singleQuery;
        bool whereWord;
        bool anyLineWhere;
        const char* numbered;    // the "?" marks as $n
        const char* selectItems; // joined with "|"
    } cases[] = {
        {"SELECT * FROM NM_TIVAR WHERE COD_EMPR = :COD_EMPR\n  AND COD_CADE = :COD_CADE", "COD_EMPR,COD_CADE",
         false, "SELECT", true, true, true, nullptr, "*"},
        // Quoted text and casts hold no placeholder.
        {"SELECT 'a:b', \"c:d\" FROM T WHERE X = ':NOT' AND Y::text = :Param1", "Param1", false, "SELECT",
         true, true, true, nullptr, "'a:b'|\"c:d\""},
        // A placeholder behind a comment is none (one scanner made it one, another did not).
        {"SELECT A FROM T -- :C\nWHERE B = :B", "B", false, "SELECT", true, true, true, nullptr, "A"},
        {"SELECT A FROM T /* :C */", "", false, "SELECT", true, false, false, nullptr, "A"},
        // A leading comment, a WITH and parentheses still make one query.
        {"/* lista */ SELECT A, B FROM T", "", false, "SELECT", true, false, false, nullptr, "A|B"},
        {"-- lista\nSELECT A FROM T", "", false, "SELECT", true, false, false, nullptr, "A"},
        {"WITH X AS (SELECT 1 A) SELECT A FROM X", "", false, "WITH", true, false, false, nullptr, "A"},
        {"(SELECT A FROM T)", "", false, "SELECT", true, false, false, nullptr, ""},
        {"VALUES (1), (2)", "", false, "VALUES", true, false, false, nullptr, ""},
        // A semicolon inside a literal ends nothing; a real one does, and a statement after it is a second.
        {"SELECT ';' FROM T", "", false, "SELECT", true, false, false, nullptr, "';'"},
        {"SELECT 1; DELETE FROM T", "", true, "SELECT", false, false, false, nullptr, ""},
        {"SELECT 1; -- nada\n", "", false, "SELECT", false, false, false, nullptr, ""},
        {"SELECT 1;; /* */", "", false, "SELECT", false, false, false, nullptr, ""},
        // Nested comments, as PostgreSQL reads them: the outer one goes on past the inner end.
        {"/* a /* b */ DELETE */ SELECT 1", "", false, "SELECT", true, false, false, nullptr, ""},
        {"DELETE FROM T WHERE A = :A", "A", false, "DELETE", false, true, true, nullptr, ""},
        {"PREPARE p AS SELECT 1", "", false, "PREPARE", false, false, false, nullptr, ""},
        // WHERE as a word of its own, against the value list's rule of any line holding it.
        {"SELECT NOWHERE FROM T", "", false, "SELECT", true, false, true, nullptr, "NOWHERE"},
        {"SELECT A FROM T\nWHERE 'x' = 'WHERE'", "", false, "SELECT", true, true, true, nullptr, "A"},
        {"SELECT 'WHERE' FROM T", "", false, "SELECT", true, false, true, nullptr, "'WHERE'"},
        // Marks numbered, a "?" inside a literal left alone.
        {"SELECT 1 FROM T WHERE A = ? AND B = '?' AND C = ?", "", false, "SELECT", true, true, true,
         "SELECT 1 FROM T WHERE A = $1 AND B = '?' AND C = $2", "1"},
        // The select list: top-level commas only, DISTINCT left out, the first top-level SELECT.
        {"SELECT DISTINCT A.COD_EMPL, COALESCE(B, 'x,y') NOM, (SELECT 1 FROM U) Z FROM A", "", false,
         "SELECT", true, false, false, nullptr, "A.COD_EMPL|COALESCE(B, 'x,y') NOM|(SELECT 1 FROM U) Z"},
        // Unclosed quotes and comments run to the end; the text still comes back whole.
        {"SELECT 'abierto FROM T WHERE :X", "", false, "SELECT", true, false, true, nullptr, ""},
        {"SELECT A /* sin fin :X", "", false, "SELECT", true, false, false, nullptr, ""},
        {"", "", false, "", false, false, false, nullptr, ""},
        {"  ( ( ", "", false, "", false, false, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const SqlTokens tokens = sqlTokens(text);
        EXPECT_EQ(sqlText(tokens), text);
        EXPECT_EQ(sqlPlaceholders(tokens).join(QLatin1Char(',')), QString::fromUtf8(c.placeholders));
        EXPECT_EQ(sqlHoldsSeveralStatements(tokens), c.several);
        EXPECT_EQ(sqlFirstWord(tokens), QString::fromUtf8(c.firstWord));
        EXPECT_EQ(sqlIsSingleQuery(tokens), c.singleQuery);
        EXPECT_EQ(sqlHoldsWord(tokens, u"WHERE"), c.whereWord);
        EXPECT_EQ(sqlAnyLineHoldsWhere(tokens), c.anyLineWhere);
        EXPECT_EQ(marks(tokens), c.numbered ? QString::fromUtf8(c.numbered) : text);
        EXPECT_EQ(sqlSelectItems(tokens).join(QLatin1Char('|')), QString::fromUtf8(c.selectItems));
    }
}

TEST(SqlTokens, AQuoteLeftOpenRunsToTheEnd) {
    const struct {
        const char* text;
        bool unclosed;
    } cases[] = {{"'a'", false}, {"'a''b'", false}, {"''", false},  {"\"a\"\"b\"", false},
                 {"'", true},    {"'a", true},      {"'a''", true}, {"\"a", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const SqlTokens tokens = sqlTokens(text);
        ASSERT_EQ(tokens.size(), 1);
        EXPECT_EQ(tokens.front().isUnclosed(), c.unclosed);
    }
}

TEST(SqlTokens, FlatCommentsEndAtTheFirstClose) {
    // SQLite does not nest: what follows the first "*/" is text again.
    const QString text = QStringLiteral("/* a /* b */ :X */ SELECT 1");
    EXPECT_EQ(sqlPlaceholders(sqlTokens(text, SqlComments::Flat)), QStringList{QStringLiteral("X")});
    EXPECT_TRUE(sqlPlaceholders(sqlTokens(text, SqlComments::Nested)).isEmpty());
    EXPECT_EQ(sqlText(sqlTokens(text, SqlComments::Flat)), text);
}

} // namespace
