#pragma once
// suite/sql: the one reader of SQL text. Every question the module asks of a command text (its
// placeholders, how many statements it holds, its first word, its select list, whether it names WHERE)
// is answered on these tokens.

#include "platform/runtime/Export.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

/// One piece of SQL text, a view into it (the text outlives its tokens). Joining the texts of a text's
/// tokens gives the text back.
struct SqlToken {
    enum class Kind {
        Word,         // letters, digits, "_" and "$": keywords, names, numbers
        Literal,      // '...', a doubled quote inside; an unclosed one runs to the end
        QuotedName,   // "...", likewise
        LineComment,  // -- to the end of the line, its line break included
        BlockComment, // /* ... */, nested where the dialect nests them; an unclosed one runs to the end
        Parameter,    // :name
        Mark,         // ?
        Semicolon,
        Open,  // (
        Close, // )
        Blank, // a run of white space
        Symbol // any other character, "::" as one
    };
    Kind kind;
    QStringView text;

    bool isWord(QLatin1StringView word) const {
        return kind == Kind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
    }
    /// A literal or quoted name whose closing quote never came: it runs to the end of the text. Its
    /// quotes are odd in number, the opening one and the doubled ones inside.
    bool isUnclosed() const {
        return (kind == Kind::Literal || kind == Kind::QuotedName) && text.count(text.front()) % 2 != 0;
    }
    /// Blanks and comments: what the engines skip between the other tokens.
    bool isSpace() const {
        return kind == Kind::Blank || kind == Kind::LineComment || kind == Kind::BlockComment;
    }
};

using SqlTokens = QVector<SqlToken>;

/// How an engine reads comments: PostgreSQL nests block comments, SQLite does not.
enum class SqlComments { Flat, Nested };

WX_EXPORT SqlTokens sqlTokens(const QString& text, SqlComments comments = SqlComments::Nested);
SqlTokens sqlTokens(QString&& text, SqlComments comments = SqlComments::Nested) = delete; // would outlive it
/// The texts of the tokens joined.
WX_EXPORT QString sqlText(const SqlTokens& tokens);

/// The ":name" placeholders in text order, one per occurrence (names without the colon).
WX_EXPORT QStringList sqlPlaceholders(const SqlTokens& tokens);
/// True when a statement follows a statement-ending semicolon (blanks and comments are no statement).
WX_EXPORT bool sqlHoldsSeveralStatements(const SqlTokens& tokens);
/// The first word past blanks, comments and opening parentheses, upper-cased; empty when none.
WX_EXPORT QString sqlFirstWord(const SqlTokens& tokens);
/// True when the first word begins a query: SELECT, WITH, VALUES or TABLE.
WX_EXPORT bool sqlIsQuery(const SqlTokens& tokens);
/// One query and nothing else, no semicolon either: it may stand as a sub-query.
WX_EXPORT bool sqlIsSingleQuery(const SqlTokens& tokens);
/// True when `word` stands in the text as a word of its own (not inside a longer word, a literal, a
/// quoted name or a comment).
WX_EXPORT bool sqlHoldsWord(const SqlTokens& tokens, QStringView word,
                            Qt::CaseSensitivity cs = Qt::CaseInsensitive);
/// The value list's rule for its never-true condition: some line, upper-cased, holds "WHERE" anywhere,
/// also inside a longer word, a literal, a name or a comment.
WX_EXPORT bool sqlAnyLineHoldsWhere(const SqlTokens& tokens);
/// The "?" marks numbered as `numbered` gives them (1, 2, ...), literals and comments untouched.
WX_EXPORT QString sqlNumberMarks(const SqlTokens& tokens, const std::function<QString(int)>& numbered);
/// The items of the first top-level SELECT ... FROM list (a DISTINCT or ALL left out), trimmed.
WX_EXPORT QStringList sqlSelectItems(const SqlTokens& tokens);
/// The names that a SELECT's top-level WHERE holds equal to a value: its conditions "name = :param" and
/// "name = 42" joined by AND. None when the WHERE is no plain AND of conditions (an OR, a BETWEEN or a CASE
/// at its level) or the query is a compound one (UNION, INTERSECT, EXCEPT).
WX_EXPORT QStringList sqlNamesHeldEqual(const SqlTokens& tokens);
