#pragma once
// Report engine, expressions and script: Token, TokenStream.

#include <QString>
#include <vector>

namespace report {

/// A token of memo expressions and of the template's script (a Pascal-like language).
struct Token {
    enum class Kind { Identifier, Integer, Float, String, QuotedName, Symbol, End };
    Kind kind = Kind::End;
    QString text; // identifier, symbol, or the literal's value without quotes
    int line = 1;
    int column = 1;

    bool isSymbol(const char* symbol) const;
    /// Identifier that equals `word` regardless of case (Pascal keywords and names ignore case).
    bool isWord(const char* word) const;
};

/// Splits text into tokens: identifiers, numbers, 'strings' ('' for a quote), "quoted names", symbols
/// (:= <> <= >= and single characters); skips blanks and { }, (* *) and // comments. Raises
/// platform::ParseError naming the line of an unterminated string or comment or a stray character.
std::vector<Token> tokenize(const QString& text, const QString& where, int firstLine = 1);

/// Reads a token list front to back, raising errors that name the current token's line.
class TokenStream {
public:
    TokenStream(std::vector<Token> tokens, QString where);

    const Token& peek(int ahead = 0) const;
    const Token& take();
    bool takeSymbol(const char* symbol);
    bool takeWord(const char* word);
    void expectSymbol(const char* symbol);
    void expectWord(const char* word);
    QString expectIdentifier();
    bool atEnd() const { return peek().kind == Token::Kind::End; }

    [[noreturn]] void fail(const QString& message) const;
    [[noreturn]] void failAt(const QString& message, int line) const;
    const QString& where() const { return where_; }

private:
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    QString where_;
};

} // namespace report
