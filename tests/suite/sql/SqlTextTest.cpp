/*
 * Checks the layer that lets one command text run on both SQLite and PostgreSQL. SqlDialect holds
 * what differs by engine, and SqlCommand takes a dialect to write its named placeholders as that
 * engine's marks and to line up the values with them. Marks and values have to follow the same
 * numbering, so both are tested against the same pair of dialects. The last test covers the LIKE
 * matching used for SQLite, which works on whole characters.
 */
#include "platform/runtime/Errors.h"
#include "suite/sql/SqlCommand.h"
#include "suite/sql/SqlDialect.h"
#include "suite/sql/SqliteUnicodeFunctions.h"

#include <gtest/gtest.h>

using platform::FieldType;

namespace {

TEST(SqlDialect, MapsSqliteDeclaredTypes) {
    struct Case {
        const char* declared;
        FieldType type;
        int size;
    };
    // Only the character types keep their length: "varchar( 100 )" gives 100 in spite of the
    // blanks and lower case, while NUMERIC(10,2) becomes Float with size 0. SQLite lets a column
    // go without a declared type, and that one is read as String.
    const Case cases[] = {
        {"SMALLINT", FieldType::SmallInt, 0},
        {"INTEGER", FieldType::Integer, 0},
        {"DOUBLE PRECISION", FieldType::Float, 0},
        {"VARCHAR(12)", FieldType::String, 12},
        {"varchar( 100 )", FieldType::String, 100},
        {"CHAR(1)", FieldType::FixedChar, 1},
        {"TIMESTAMP", FieldType::DateTime, 0},
        {"DATE", FieldType::DateTime, 0},
        {"BLOB", FieldType::Blob, 0},
        {"NUMERIC(10,2)", FieldType::Float, 0},
        {"TEXT", FieldType::String, 0},
        {"", FieldType::String, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        const platform::ColumnInfo info =
            SqlDialect::fromDeclaredType(QStringLiteral("X"), QString::fromLatin1(c.declared));
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.size, c.size);
    }
}

TEST(SqlDialect, DiffersByEngine) {
    const SqlDialect lite = SqlDialect::forDriver(QStringLiteral("QSQLITE"));
    const SqlDialect pg = SqlDialect::forDriver(QStringLiteral("QPSQL"));
    // A plain "=" yields NULL when either side is NULL, so a row with an empty column would not be
    // found; each engine has its own operator that treats two NULLs as equal.
    EXPECT_EQ(lite.nullSafeEquals(QStringLiteral("\"A\""), QStringLiteral("?"), FieldType::String),
              QStringLiteral("\"A\" IS ?"));
    EXPECT_EQ(pg.nullSafeEquals(QStringLiteral("\"a\""), QStringLiteral("$2"), FieldType::String),
              QStringLiteral("\"a\" IS NOT DISTINCT FROM $2"));
    EXPECT_EQ(pg.placeholder(3), QStringLiteral("$3"));
    EXPECT_EQ(pg.catalogName(QStringLiteral("NM_TIVAR")), QStringLiteral("nm_tivar"));
    // 23505 is the SQLSTATE for a unique violation, and 1555 is SQLite's extended code for a
    // primary key conflict. 1299 is also a constraint error, but for NOT NULL, so it must not
    // count as a duplicate.
    EXPECT_TRUE(pg.isUniqueViolation(QSqlError({}, {}, QSqlError::StatementError, QStringLiteral("23505"))));
    EXPECT_TRUE(lite.isUniqueViolation(QSqlError({}, {}, QSqlError::StatementError, QStringLiteral("1555"))));
    EXPECT_FALSE(lite.isUniqueViolation(QSqlError({}, QStringLiteral("NOT NULL constraint failed"),
                                                  QSqlError::StatementError, QStringLiteral("1299"))));
    EXPECT_THROW(SqlDialect::forDriver(QStringLiteral("QOCI")), platform::DatabaseError);
}

TEST(SqlCommand, FindsPlaceholdersOutsideLiteralsAndComments) {
    struct Case {
        const char* text;
        const char* sqlite;
        const char* postgres;
        const char* names;
        bool several;
    };
    // Names are matched without regard to case, so ":X" and ":x" are one name: PostgreSQL reuses
    // $1, while SQLite gets a "?" for each occurrence. Text in quotes or comments and the "::"
    // cast come back unchanged. A semicolon makes several statements only when another statement
    // follows it, not when just a comment does.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = ? AND B = ?",
         "SELECT * FROM T WHERE A = $1 AND B = $2", "A,b", false},
        {"WHERE A = :X OR B = :x", "WHERE A = ? OR B = ?", "WHERE A = $1 OR B = $1", "X", false},
        {"SELECT ':A', \":B\" -- :C\n/* :D */ FROM T", "SELECT ':A', \":B\" -- :C\n/* :D */ FROM T",
         "SELECT ':A', \":B\" -- :C\n/* :D */ FROM T", "", false},
        {"SELECT A::text FROM T WHERE 'it''s :no' = :yes", "SELECT A::text FROM T WHERE 'it''s :no' = ?",
         "SELECT A::text FROM T WHERE 'it''s :no' = $1", "yes", false},
        {"SELECT 1;", "SELECT 1;", "SELECT 1;", "", false},
        {"SELECT 1; -- done", "SELECT 1; -- done", "SELECT 1; -- done", "", false},
        {"SELECT 1; DELETE FROM T", "SELECT 1; DELETE FROM T", "SELECT 1; DELETE FROM T", "", true},
        {"SELECT ';' FROM T", "SELECT ';' FROM T", "SELECT ';' FROM T", "", false},
    };
    const SqlDialect lite = SqlDialect::forDriver(QStringLiteral("QSQLITE"));
    const SqlDialect pg = SqlDialect::forDriver(QStringLiteral("QPSQL"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SqlCommand command(QString::fromUtf8(c.text));
        EXPECT_EQ(command.text(lite), QString::fromUtf8(c.sqlite));
        EXPECT_EQ(command.text(pg), QString::fromUtf8(c.postgres));
        EXPECT_EQ(command.names().join(QLatin1Char(',')), QString::fromUtf8(c.names));
        EXPECT_EQ(command.hasSeveralStatements(), c.several);
    }
}

TEST(SqlCommand, BindsByNameThenByPositionAndRepeatsForSqlite) {
    const SqlCommand command(QStringLiteral("WHERE A = :A OR B = :B OR C = :A"));
    const SqlDialect lite = SqlDialect::forDriver(QStringLiteral("QSQLITE"));
    const SqlDialect pg = SqlDialect::forDriver(QStringLiteral("QPSQL"));
    const platform::ParamList named{{QStringLiteral("b"), FieldType::String, QStringLiteral("x")},
                                    {QStringLiteral("a"), FieldType::Integer, QStringLiteral("5")}};
    // The parameters come in the other order and in lower case, yet the values follow the
    // command's names A, B. The text "5" is turned into a number by its Integer type.
    EXPECT_EQ(command.values(named, pg), (QVector<QVariant>{5, QStringLiteral("x")}));
    // SQLite's text has three marks, so the value of A is given again for the third one.
    EXPECT_EQ(command.values(named, lite), (QVector<QVariant>{5, QStringLiteral("x"), 5}));
    // Parameters without a name are taken in order: 1 for A and 2 for B.
    const platform::ParamList positional{{{}, FieldType::Integer, 1}, {{}, FieldType::Integer, 2}};
    EXPECT_EQ(command.values(positional, pg), (QVector<QVariant>{1, 2}));
    // B has no parameter here, and a named one for A does not stand in for it, so the call throws
    // instead of binding a NULL.
    EXPECT_THROW(command.values({{QStringLiteral("A"), FieldType::Integer, 1}}, pg), platform::DatabaseError);
}

TEST(SqliteLike, MatchesAsLikeDoesIgnoringTheCaseOfEveryLetter) {
    struct Case {
        const char* pattern;
        const char* text;
        char32_t escape;
        bool matches;
    };
    // "_" takes exactly one character, so "_ñez" covers four and fails on the five of "Núñez",
    // while "__ñez" fits. The whole text must match: "%a%b" fails on "xAyyBz" because of the z
    // left over. An escape of 0 means there is none; with '!', "100!%" matches only a real percent
    // sign.
    const Case cases[] = {
        {"NÚÑEZ", "Núñez", 0, true},
        {"%ángel%", "ÁNGELA", 0, true},
        {"_ñez", "Núñez", 0, false},
        {"__ñez", "Núñez", 0, true},
        {"%a%b%", "xAyyBz", 0, true},
        {"%a%b", "xAyyBz", 0, false},
        {"", "", 0, true},
        {"%", "", 0, true},
        {"a", "", 0, false},
        {"100!%", "100%", u'!', true},
        {"100!%", "1000", u'!', false},
        {"%!_%", "a_b", u'!', true},
        {"%!_%", "ab", u'!', false},
        {"!!", "!", u'!', true},
        {"%ß", "STRASSE", 0, false}, // one letter is one letter
        {"%😀_", "x😀y", 0, true},     // beyond the basic plane, one character each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(sqliteLikeMatches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text), c.escape),
                  c.matches);
    }
}

} // namespace
