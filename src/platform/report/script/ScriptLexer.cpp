/*
 * Turns script or expression text into a flat list of tokens and lets a parser read that list
 * front to back. The lexer walks the text with one cursor and tracks the current line and its
 * start, so each token carries a one-based column. The list ends with an End token, and the token
 * stream depends on it: lookahead is clamped to the last token and the cursor stops there, so
 * reading on keeps giving End. Errors from both stages go through one helper, which throws
 * ParseError with the place and the line.
 */
#include "platform/report/script/ScriptLexer.h"

#include "platform/runtime/Errors.h"

namespace report {

namespace {

[[noreturn]] void failLine(const QString& message, const QString& where, int line) {
    throw platform::ParseError(message, where + QStringLiteral(", línea %1").arg(line));
}

class Lexer {
public:
    // Text and place are held by reference, so both must outlive the lexer; tokenize() builds and
    // runs it within one expression.
    Lexer(const QString& text, const QString& where, int firstLine)
        : text_(text)
        , where_(where)
        , line_(firstLine) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        // Blanks are skipped before the size test, so trailing spaces or a final comment end the
        // loop instead of reaching next() with nothing to read.
        for (skipBlanks(); position_ < text_.size(); skipBlanks()) {
            tokens.push_back(next());
            previousWasQuotedName_ = tokens.back().kind == Token::Kind::QuotedName;
        }
        // The start fields have not moved since the last real token, so End reports that token's
        // position and an error at the end names its line.
        tokens.push_back(make(Token::Kind::End, {}));
        return tokens;
    }

private:
    // Past the end this gives a null character, which is no letter, digit or space, so the
    // scanning loops stop there without a bounds test of their own.
    QChar at(qsizetype offset = 0) const {
        return position_ + offset < text_.size() ? text_[position_ + offset] : QChar();
    }

    // The cursor moves only through here, which keeps the line number and line start in step with
    // it, inside comments too.
    void advance() {
        if (at() == QLatin1Char('\n')) {
            ++line_;
            lineStart_ = position_ + 1;
        }
        ++position_;
    }

    Token make(Token::Kind kind, QString value) const {
        // A token at offset 12 on a line that starts at offset 10 gets column 3.
        return Token{kind, std::move(value), tokenLine_, static_cast<int>(tokenStart_ - tokenLineStart_) + 1};
    }

    void skipUntil(const QString& closing) {
        // Remembered before moving, so an unclosed comment is reported where it opens and not at
        // the end of the text.
        const int opened = line_;
        while (position_ < text_.size() && !text_.mid(position_, closing.size()).startsWith(closing))
            advance();
        if (position_ >= text_.size())
            failLine(QStringLiteral("comentario sin cerrar"), where_, opened);
        for (qsizetype i = 0; i < closing.size(); ++i)
            advance();
    }

    void skipBlanks() {
        for (;;) {
            if (at().isSpace()) {
                advance();
            } else if (at() == QLatin1Char('/') && at(1) == QLatin1Char('/')) {
                while (position_ < text_.size() && at() != QLatin1Char('\n'))
                    advance();
            } else if (at() == QLatin1Char('{')) {
                skipUntil(QStringLiteral("}"));
            } else if (at() == QLatin1Char('(') && at(1) == QLatin1Char('*')) {
                // Both opening characters are passed first; otherwise the star of "(*)" would also
                // count as the start of the closing "*)".
                advance();
                advance();
                skipUntil(QStringLiteral("*)"));
            } else {
                return;
            }
        }
    }

    Token next() {
        // The start is recorded before anything is consumed, because make() and the text slices
        // measure from it. The first character alone then decides the kind of token.
        tokenStart_ = position_;
        tokenLine_ = line_;
        tokenLineStart_ = lineStart_;
        const QChar c = at();
        if (c.isLetter() || c == QLatin1Char('_'))
            return identifier();
        if (c.isDigit())
            return number();
        if (c == QLatin1Char('\''))
            return quoted(QLatin1Char('\''), Token::Kind::String);
        if (c == QLatin1Char('"'))
            return quoted(QLatin1Char('"'), Token::Kind::QuotedName);
        // The '>' that closes <DS."F"> stays alone even when a comparison follows: <DS."F">=6.
        if (c == QLatin1Char('>') && previousWasQuotedName_) {
            advance();
            return make(Token::Kind::Symbol, QStringLiteral(">"));
        }
        return symbol();
    }

    Token identifier() {
        while (at().isLetterOrNumber() || at() == QLatin1Char('_'))
            advance();
        return make(Token::Kind::Identifier, text_.mid(tokenStart_, position_ - tokenStart_));
    }

    Token number() {
        while (at().isDigit())
            advance();
        bool isFloat = false;
        // The dot joins the number only when a digit follows: "1.5" is one Float, while "1." gives
        // the Integer 1 and then the symbol ".".
        if (at() == QLatin1Char('.') && at(1).isDigit()) {
            isFloat = true;
            advance();
            while (at().isDigit())
                advance();
        }
        return make(isFloat ? Token::Kind::Float : Token::Kind::Integer,
                    text_.mid(tokenStart_, position_ - tokenStart_));
    }

    // A doubled quote stands for one quote character inside the literal.
    Token quoted(QChar quote, Token::Kind kind) {
        QString value;
        advance();
        for (;;) {
            // A literal cannot span lines, so a missing quote is caught on its own line instead of
            // swallowing the text below.
            if (position_ >= text_.size() || at() == QLatin1Char('\n'))
                failLine(QStringLiteral("cadena sin cerrar"), where_, tokenLine_);
            // The doubled quote must be tested before the single one, or 'it''s' would end after
            // "it". An empty '' still works, because its opening quote has already been passed.
            if (at() == quote && at(1) == quote) {
                value += quote;
                advance();
                advance();
            } else if (at() == quote) {
                advance();
                return make(kind, value);
            } else {
                value += at();
                advance();
            }
        }
    }

    Token symbol() {
        static const char* const pairs[] = {":=", "<>", "<=", ">="};
        // Pairs are tried before single characters, so ":=" is not split into ":" and "=".
        for (const char* pair : pairs) {
            if (at() == QLatin1Char(pair[0]) && at(1) == QLatin1Char(pair[1])) {
                advance();
                advance();
                return make(Token::Kind::Symbol, QString::fromLatin1(pair));
            }
        }
        static const QString singles = QStringLiteral("=<>+-*/(),;.:[]");
        const QChar c = at();
        if (!singles.contains(c))
            failLine(QStringLiteral("carácter inesperado '%1'").arg(c), where_, line_);
        advance();
        return make(Token::Kind::Symbol, QString(c));
    }

    const QString& text_;
    const QString& where_;
    qsizetype position_ = 0;
    int line_;
    qsizetype lineStart_ = 0;
    qsizetype tokenStart_ = 0;
    int tokenLine_ = 1;
    qsizetype tokenLineStart_ = 0;
    bool previousWasQuotedName_ = false;
};

} // namespace

bool Token::isSymbol(const char* symbol) const {
    return kind == Kind::Symbol && text == QLatin1String(symbol);
}

bool Token::isWord(const char* word) const {
    return kind == Kind::Identifier && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

std::vector<Token> tokenize(const QString& text, const QString& where, int firstLine) {
    return Lexer(text, where, firstLine).run();
}

TokenStream::TokenStream(std::vector<Token> tokens, QString where)
    : tokens_(std::move(tokens))
    , where_(std::move(where)) {}

// Needs a non-empty list, which tokenize() guarantees through End. With three tokens and the
// cursor on index 2, peek(1) reads min(3, 2) = 2, the End token again.
const Token& TokenStream::peek(int ahead) const {
    return tokens_[std::min(position_ + static_cast<std::size_t>(ahead), tokens_.size() - 1)];
}

// The reference points into the stream's own list, which does not change after construction, so it
// stays valid after the cursor moves. End itself is never consumed.
const Token& TokenStream::take() {
    const Token& token = peek();
    if (position_ < tokens_.size() - 1)
        ++position_;
    return token;
}

// Consumes the symbol only on a match, so a caller can try optional syntax and go on from the same
// token.
bool TokenStream::takeSymbol(const char* symbol) {
    if (!peek().isSymbol(symbol))
        return false;
    take();
    return true;
}

bool TokenStream::takeWord(const char* word) {
    if (!peek().isWord(word))
        return false;
    take();
    return true;
}

void TokenStream::expectSymbol(const char* symbol) {
    if (!takeSymbol(symbol))
        fail(QStringLiteral("se esperaba '%1'").arg(QLatin1String(symbol)));
}

void TokenStream::expectWord(const char* word) {
    if (!takeWord(word))
        fail(QStringLiteral("se esperaba '%1'").arg(QLatin1String(word)));
}

QString TokenStream::expectIdentifier() {
    if (peek().kind != Token::Kind::Identifier)
        fail(QStringLiteral("se esperaba un nombre"));
    return take().text;
}

// The expect methods call this before consuming anything, so the current token is the offending
// one. End has no text of its own and is described in words.
void TokenStream::fail(const QString& message) const {
    const Token& token = peek();
    const QString found = token.kind == Token::Kind::End ? QStringLiteral("el final")
                                                         : QLatin1Char('\'') + token.text + QLatin1Char('\'');
    failAt(message + QStringLiteral(" y se encontró ") + found, token.line);
}

void TokenStream::failAt(const QString& message, int line) const {
    failLine(message, where_, line);
}

} // namespace report
