/*
 * Cuts SQL text into tokens and answers questions about the text from them, without parsing its
 * grammar. sqlTokens calls next() at each position until the text is used up, and the other
 * functions walk the resulting list. Since literals, quoted names and comments are single tokens,
 * a keyword, mark or semicolon inside them is not mistaken for a real one. Functions that care
 * about nesting keep a parenthesis depth as they go. Tokens are views into the text, which must
 * outlive them.
 */
#include "suite/sql/SqlTokens.h"

#include <algorithm>

namespace {

using Kind = SqlToken::Kind;

// Digits count, so a number such as 42 is a Word token; isEqualToValue relies on this.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool at(const QString& s, qsizetype i, char16_t c) {
    return i < s.size() && s.at(i) == QChar(c);
}

// Just past a quoted run opening at `i` (a doubled quote stays inside).
qsizetype quotedEnd(const QString& s, qsizetype i) {
    const QChar quote = s.at(i);
    for (++i; i < s.size(); ++i) {
        if (s.at(i) != quote)
            continue;
        // In 'it''s' the doubled quote is stepped over and the run ends at the last quote.
        if (at(s, i + 1, quote.unicode()))
            ++i;
        else
            return i + 1;
    }
    // A run that is never closed takes the rest of the text.
    return s.size();
}

qsizetype blockCommentEnd(const QString& s, qsizetype i, SqlComments comments) {
    int depth = 0;
    while (i < s.size()) {
        if (at(s, i, u'/') && at(s, i + 1, u'*') && (depth == 0 || comments == SqlComments::Nested)) {
            ++depth;
            i += 2;
        } else if (at(s, i, u'*') && at(s, i + 1, u'/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return s.size();
}

// The kind of the token that starts at `i`, and where it ends.
std::pair<Kind, qsizetype> next(const QString& s, qsizetype i, SqlComments comments) {
    const QChar c = s.at(i);
    // Every token is at least one character long, which keeps the loop in sqlTokens moving
    // forward.
    qsizetype end = i + 1;
    if (c.isSpace()) {
        while (end < s.size() && s.at(end).isSpace())
            ++end;
        return {Kind::Blank, end};
    }
    if (isWordChar(c)) {
        while (end < s.size() && isWordChar(s.at(end)))
            ++end;
        return {Kind::Word, end};
    }
    switch (c.unicode()) {
    case u'\'':
        return {Kind::Literal, quotedEnd(s, i)};
    case u'"':
        return {Kind::QuotedName, quotedEnd(s, i)};
    case u'-':
        if (at(s, i + 1, u'-')) {
            // The line break belongs to the comment; on a last line without one the comment runs
            // to the end.
            const qsizetype lineEnd = s.indexOf(u'\n', i);
            return {Kind::LineComment, lineEnd < 0 ? s.size() : lineEnd + 1};
        }
        break;
    case u'/':
        if (at(s, i + 1, u'*'))
            return {Kind::BlockComment, blockCommentEnd(s, i, comments)};
        break;
    case u':':
        // Both colons are taken together, or the type in "x::date" would be read as a parameter.
        if (at(s, i + 1, u':'))
            return {Kind::Symbol, i + 2};
        // A digit cannot start a name, so in "[1:2]" the colon is a mere symbol.
        if (end < s.size() && (s.at(end).isLetter() || s.at(end) == u'_')) {
            while (end < s.size() && (s.at(end).isLetterOrNumber() || s.at(end) == u'_'))
                ++end;
            return {Kind::Parameter, end};
        }
        break;
    case u'?':
        return {Kind::Mark, end};
    case u';':
        return {Kind::Semicolon, end};
    case u'(':
        return {Kind::Open, end};
    case u')':
        return {Kind::Close, end};
    default:
        break;
    }
    return {Kind::Symbol, end};
}

// The position of the first token that is neither blank, comment nor an opening parenthesis.
qsizetype firstWordAt(const SqlTokens& tokens) {
    // Opening parentheses are skipped so that "(SELECT 1)" still begins with SELECT.
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (!tokens.at(i).isSpace() && tokens.at(i).kind != Kind::Open)
            return i;
    return tokens.size();
}

bool isAnyWord(const SqlToken& t, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return t.isWord(QLatin1StringView(w)); });
}

// "name = :param" or "name = 42", blanks and comments aside.
bool isEqualToValue(const SqlTokens& condition) {
    // Exactly three tokens are allowed. Symbols are one character each, so "A >= 1" has four and
    // is refused, as are "T.A = 1" and "A = 1.5" with five.
    if (condition.size() != 3 || condition.at(0).kind != Kind::Word ||
        !condition.at(0).text.front().isLetter() || condition.at(1).kind != Kind::Symbol ||
        condition.at(1).text != u"=")
        return false;
    const SqlToken& value = condition.at(2);
    return value.kind == Kind::Parameter || (value.kind == Kind::Word && value.text.front().isDigit());
}

} // namespace

SqlTokens sqlTokens(const QString& text, SqlComments comments) {
    SqlTokens tokens;
    tokens.reserve(text.size() / 4 + 1);
    // No character is dropped, so joining the tokens with sqlText gives the text back unchanged.
    const QStringView view(text);
    qsizetype i = 0;
    while (i < text.size()) {
        const auto [kind, end] = next(text, i, comments);
        tokens.append({kind, view.mid(i, end - i)});
        i = end;
    }
    return tokens;
}

QString sqlText(const SqlTokens& tokens) {
    QString text;
    for (const SqlToken& t : tokens)
        text += t.text;
    return text;
}

QStringList sqlPlaceholders(const SqlTokens& tokens) {
    QStringList names;
    for (const SqlToken& t : tokens)
        if (t.kind == Kind::Parameter)
            names << t.text.mid(1).toString();
    return names;
}

// A closing semicolon followed by blanks, comments or further semicolons is still one statement;
// "SELECT 1; x" is two.
bool sqlHoldsSeveralStatements(const SqlTokens& tokens) {
    bool ended = false;
    for (const SqlToken& t : tokens) {
        if (t.kind == Kind::Semicolon)
            ended = true;
        else if (ended && !t.isSpace())
            return true;
    }
    return false;
}

QString sqlFirstWord(const SqlTokens& tokens) {
    const qsizetype i = firstWordAt(tokens);
    // Empty when the text has no such token or begins with something other than a word.
    return i < tokens.size() && tokens.at(i).kind == Kind::Word ? tokens.at(i).text.toString().toUpper()
                                                                : QString();
}

bool sqlIsQuery(const SqlTokens& tokens) {
    const QString word = sqlFirstWord(tokens);
    return word == u"SELECT" || word == u"WITH" || word == u"VALUES" || word == u"TABLE";
}

// Stricter than sqlHoldsSeveralStatements: even the closing semicolon of "SELECT 1;" makes this
// false.
bool sqlIsSingleQuery(const SqlTokens& tokens) {
    return sqlIsQuery(tokens) && std::none_of(tokens.begin(), tokens.end(),
                                              [](const SqlToken& t) { return t.kind == Kind::Semicolon; });
}

bool sqlHoldsWord(const SqlTokens& tokens, QStringView word, Qt::CaseSensitivity cs) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const SqlToken& t) {
        return t.kind == Kind::Word && t.text.compare(word, cs) == 0;
    });
}

// "WHERE" has no line break: it stands within a line exactly when it stands within one token, since a
// word token holds every letter next to it.
bool sqlAnyLineHoldsWhere(const SqlTokens& tokens) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const SqlToken& t) { return t.text.contains(u"WHERE", Qt::CaseInsensitive); });
}

// Numbers run from 1 in text order, and a "?" inside a literal is kept: "A = ? AND B = '?'"
// becomes "A = $1 AND B = '?'".
QString sqlNumberMarks(const SqlTokens& tokens, const std::function<QString(int)>& numbered) {
    QString text;
    int mark = 0;
    for (const SqlToken& t : tokens) {
        if (t.kind == Kind::Mark)
            text += numbered(++mark);
        else
            text += t.text;
    }
    return text;
}

QStringList sqlSelectItems(const SqlTokens& tokens) {
    qsizetype i = 0;
    int depth = 0;
    // The first SELECT at the top level.
    for (; i < tokens.size(); ++i) {
        const SqlToken& t = tokens.at(i);
        // The depth passes over the SELECT of a WITH part: "WITH C AS (SELECT X FROM T) SELECT Y,
        // Z FROM C" gives Y and Z.
        depth += t.kind == Kind::Open ? 1 : t.kind == Kind::Close ? -1 : 0;
        if (depth == 0 && t.isWord(QLatin1StringView("SELECT")))
            break;
    }
    if (i == tokens.size())
        return {};
    ++i;
    while (i < tokens.size() && tokens.at(i).isSpace())
        ++i;
    if (i < tokens.size() &&
        (tokens.at(i).isWord(QLatin1StringView("DISTINCT")) || tokens.at(i).isWord(QLatin1StringView("ALL"))))
        ++i;
    QStringList items;
    QString item;
    depth = 0;
    for (; i < tokens.size(); ++i) {
        const SqlToken& t = tokens.at(i);
        // Commas and FROM inside parentheses belong to the item, so "COALESCE(A, B), EXTRACT(YEAR
        // FROM D) FROM T" has two items.
        if (depth == 0 &&
            (t.isWord(QLatin1StringView("FROM")) || (t.kind == Kind::Symbol && t.text == u","))) {
            items << item.trimmed();
            item.clear();
            if (t.kind == Kind::Word)
                return items;
            continue;
        }
        if (t.kind == Kind::Semicolon)
            break;
        depth += t.kind == Kind::Open ? 1 : t.kind == Kind::Close ? -1 : 0;
        item += t.text;
    }
    return {}; // no FROM in the statement
}

// Lists the columns that every row of the query must hold equal to one value: "WHERE A = :x AND B
// = 2 AND C > 1" gives A and B. Where the conditions are not plainly joined by AND, the list is
// empty.
QStringList sqlNamesHeldEqual(const SqlTokens& tokens) {
    if (sqlFirstWord(tokens) != u"SELECT")
        return {};
    QStringList names;
    SqlTokens condition;
    const auto endCondition = [&] {
        if (isEqualToValue(condition))
            names << condition.at(0).text.toString();
        // Cleared whether or not it matched, so the next condition starts from nothing.
        condition.clear();
    };
    enum { Before, Inside, After } where = Before;
    int depth = 0;
    for (const SqlToken& t : tokens) {
        if (t.isSpace())
            continue;
        // The level before this token is kept so that a closing parenthesis still counts as inside
        // its group. A group is thus added whole to its condition, and "(A = 1 OR B = 2)" is too
        // long to pass for an equality.
        const int level = depth;
        depth += t.kind == Kind::Open ? 1 : t.kind == Kind::Close ? -1 : 0;
        if (level > 0 || t.kind == Kind::Open) {
            if (where == Inside)
                condition.append(t);
            continue;
        }
        // A row may come from the other branch of a set operation, where the condition need not
        // hold.
        if (isAnyWord(t, {"UNION", "INTERSECT", "EXCEPT"}))
            return {};
        if (where == Before && t.isWord(QLatin1StringView("WHERE"))) {
            where = Inside;
        } else if (where == Inside) {
            // What would bind looser than the AND, or hold an AND that joins no conditions.
            if (isAnyWord(t, {"OR", "BETWEEN", "CASE"}))
                return {};
            if (isAnyWord(t, {"GROUP", "ORDER", "LIMIT", "OFFSET", "HAVING", "WINDOW", "FETCH", "FOR"})) {
                endCondition();
                where = After;
            } else if (t.isWord(QLatin1StringView("AND"))) {
                endCondition();
            } else {
                condition.append(t);
            }
        }
    }
    // A WHERE that runs to the end of the text has no later word to close its last condition.
    if (where == Inside)
        endCondition();
    return names;
}
