/*
 * Turns a filter text into a tree once, then walks the tree for each row. The parser cuts the
 * whole text into tokens and builds the tree by recursive descent: OR binds loosest, then AND,
 * then NOT and parentheses, then a single comparison. Separate walks over the finished tree decide
 * whether a row passes, gather the field names, and pick out the tests that a passing row cannot
 * fail. Faults in the text throw ParseError during construction, so a constructed expression has a
 * complete tree until it is moved from.
 */
#include "platform/data/FilterExpression.h"

#include "platform/runtime/Errors.h"

#include <vector>

namespace platform {

// One struct serves every kind. Or and And hold two children and Not holds one; null tests use
// only left, and Compare uses left and right. Operands a kind does not use keep isField false,
// which collect relies on.
struct FilterExpression::Node {
    enum class Kind { Or, And, Not, Compare, IsNull, IsNotNull };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
    struct Operand {
        bool isField = false;
        QString field;
        QVariant literal;
    };
    Kind kind = Kind::Compare;
    std::vector<std::unique_ptr<Node>> children;
    Op op = Op::Eq;
    Operand left;
    Operand right;
};

namespace {

using Node = FilterExpression::Node;

struct Token {
    enum class Type { Ident, Number, String, Op, LParen, RParen, End };
    Type type = Type::End;
    QString text;
    int pos = 0;
};

// Works with a single cursor over a token list that ends in an End token.
class Parser {
public:
    explicit Parser(const QString& text)
        : text_(text) {
        // Tokens are all cut before any grammar is checked, so a bad character late in the text is
        // reported ahead of a grammar fault earlier in it.
        tokenize();
    }

    std::unique_ptr<Node> parse() {
        auto node = parseOr();
        // Without this test "A = 1 B" would be accepted and everything from B on ignored.
        if (peek().type != Token::Type::End)
            fail(QStringLiteral("se esperaba el fin de la expresión"));
        return node;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        // Reports the first token not yet taken, counted from 1, so callers must fail before they
        // take the offending token.
        throw ParseError(
            QStringLiteral("Filtro no válido en la posición %1: %2").arg(peek().pos + 1).arg(what), text_);
    }

    const Token& peek() const { return tokens_[index_]; }
    // Stays on the End token instead of moving past it, which keeps peek inside the list.
    Token take() { return tokens_[index_ < tokens_.size() - 1 ? index_++ : index_]; }
    // Only bare words match, in either case; a quoted 'or' is a String token and stays a value.
    bool keyword(const char* word) const {
        return peek().type == Token::Type::Ident &&
               peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void tokenize() {
        const int n = int(text_.size());
        int i = 0;
        while (i < n) {
            const QChar c = text_[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                t.type = c == QLatin1Char('(') ? Token::Type::LParen : Token::Type::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('\'')) {
                t.type = Token::Type::String;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text_[i] == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote inside the text: 'a''b' yields a'b.
                        if (i + 1 < n && text_[i + 1] == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    t.text += text_[i++];
                }
                // The position given is that of the opening quote, not the end of the text where
                // the fault shows.
                if (!closed)
                    throw ParseError(
                        QStringLiteral("Filtro no válido en la posición %1: falta la comilla de cierre")
                            .arg(t.pos + 1),
                        text_);
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n &&
                                       (text_[i + 1].isDigit() || text_[i + 1] == QLatin1Char('.')))) {
                // Gathers digits and points without judging them: 1.2.3 becomes one token and is
                // refused later in parseOperand. A minus is taken only as a leading sign.
                t.type = Token::Type::Number;
                t.text += text_[i++];
                while (i < n && (text_[i].isDigit() || text_[i] == QLatin1Char('.')))
                    t.text += text_[i++];
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                t.type = Token::Type::Ident;
                while (i < n && (text_[i].isLetterOrNumber() || text_[i] == QLatin1Char('_')))
                    t.text += text_[i++];
            } else if (QStringLiteral("=<>!").contains(c)) {
                t.type = Token::Type::Op;
                t.text += text_[i++];
                if (i < n && (text_[i] == QLatin1Char('=') ||
                              (t.text == QLatin1String("<") && text_[i] == QLatin1Char('>'))))
                    t.text += text_[i++];
                if (t.text == QLatin1String("!"))
                    throw ParseError(
                        QStringLiteral("Filtro no válido en la posición %1: operador desconocido")
                            .arg(t.pos + 1),
                        text_);
            } else {
                throw ParseError(
                    QStringLiteral("Filtro no válido en la posición %1: carácter inesperado '%2'")
                        .arg(i + 1)
                        .arg(c),
                    text_);
            }
            tokens_.push_back(t);
        }
        Token end;
        // A fault at the end is reported one past the last character: "A =" has length 3 and fails
        // at position 4.
        end.pos = n;
        tokens_.push_back(end);
    }

    std::unique_ptr<Node> joined(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->children.push_back(std::move(left));
        node->children.push_back(std::move(right));
        return node;
    }

    // Each side is read by parseAnd, so a = 1 OR b = 2 AND c = 3 groups as a = 1 OR (b = 2 AND c =
    // 3). Repeated operators lean left: ((A OR B) OR C).
    std::unique_ptr<Node> parseOr() {
        auto left = parseAnd();
        while (keyword("OR")) {
            take();
            left = joined(Node::Kind::Or, std::move(left), parseAnd());
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd() {
        auto left = parseNot();
        while (keyword("AND")) {
            take();
            left = joined(Node::Kind::And, std::move(left), parseNot());
        }
        return left;
    }

    // NOT covers just the next term: NOT a = 1 AND b = 2 means (NOT a = 1) AND b = 2. The
    // recursion also permits NOT NOT.
    std::unique_ptr<Node> parseNot() {
        if (keyword("NOT")) {
            take();
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Not;
            node->children.push_back(parseNot());
            return node;
        }
        // Parentheses leave no node behind, so tests joined by AND inside them still reach
        // collectRequired when nothing but AND surrounds them.
        if (peek().type == Token::Type::LParen) {
            take();
            auto inner = parseOr();
            if (peek().type != Token::Type::RParen)
                fail(QStringLiteral("falta ')'"));
            take();
            return inner;
        }
        return parseComparison();
    }

    // Looks before taking: stepping back over the end token of an empty text would leave the list.
    Node::Operand parseOperand() {
        const Token& t = peek();
        Node::Operand o;
        switch (t.type) {
        case Token::Type::Ident:
            o.isField = true;
            o.field = t.text;
            take();
            return o;
        case Token::Type::Number: {
            bool ok = false;
            // Numbers are stored as double, so 5 becomes 5.0. On failure the token has not been
            // taken, and the error names its position.
            const double v = t.text.toDouble(&ok);
            if (!ok)
                break;
            o.literal = v;
            take();
            return o;
        }
        case Token::Type::String:
            o.literal = t.text;
            take();
            return o;
        default:
            break;
        }
        fail(QStringLiteral("se esperaba un campo o un valor"));
    }

    std::unique_ptr<Node> parseComparison() {
        auto node = std::make_unique<Node>();
        node->left = parseOperand();
        if (keyword("IS")) {
            take();
            node->kind = Node::Kind::IsNull;
            if (keyword("NOT")) {
                take();
                node->kind = Node::Kind::IsNotNull;
            }
            if (!keyword("NULL"))
                fail(QStringLiteral("se esperaba NULL"));
            take();
            return node;
        }
        // Checked before taking, so that the message points at the unexpected token.
        if (peek().type != Token::Type::Op)
            fail(QStringLiteral("se esperaba un operador de comparación"));
        const QString op = take().text;
        node->kind = Node::Kind::Compare;
        if (op == QLatin1String("="))
            node->op = Node::Op::Eq;
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            node->op = Node::Op::Ne;
        else if (op == QLatin1String("<"))
            node->op = Node::Op::Lt;
        else if (op == QLatin1String(">"))
            node->op = Node::Op::Gt;
        else if (op == QLatin1String("<="))
            node->op = Node::Op::Le;
        else
            node->op = Node::Op::Ge;
        // The right side may be a field too, so two columns of a row can be compared.
        node->right = parseOperand();
        return node;
    }

    QString text_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
};

// Judges text by its content: "12" counts as a number. The conversion uses the C locale, so "1,5"
// does not.
bool isNumber(const QVariant& v) {
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        v.toString().toDouble(&ok);
        return ok;
    }
    v.toDouble(&ok);
    return ok;
}

// Or and And stop at the first side that settles the answer, so the fields of the other side may
// not be read.
bool evaluate(const Node& n, const FilterExpression::FieldReader& read) {
    auto value = [&](const Node::Operand& o) { return o.isField ? read(o.field) : o.literal; };
    switch (n.kind) {
    case Node::Kind::Or:
        return evaluate(*n.children[0], read) || evaluate(*n.children[1], read);
    case Node::Kind::And:
        return evaluate(*n.children[0], read) && evaluate(*n.children[1], read);
    case Node::Kind::Not:
        return !evaluate(*n.children[0], read);
    case Node::Kind::IsNull:
        return value(n.left).isNull();
    case Node::Kind::IsNotNull:
        return !value(n.left).isNull();
    case Node::Kind::Compare: {
        const QVariant a = value(n.left);
        const QVariant b = value(n.right);
        // A null on either side fails every operator, <> included. The result is plain false, not
        // SQL's unknown, so NOT (x = 1) passes a row where x is null.
        if (a.isNull() || b.isNull())
            return false;
        int cmp = 0;
        // Compares as numbers when both sides read as numbers and at least one is not text. A text
        // field holding "10" is greater than the literal 9, but less than the quoted '9', since
        // two texts compare by characters.
        if (isNumber(a) && isNumber(b) &&
            (a.typeId() != QMetaType::QString || b.typeId() != QMetaType::QString)) {
            const double x = a.toDouble(), y = b.toDouble();
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            // This comparison is case-sensitive and goes by character codes, not by local sorting
            // rules.
            cmp = a.toString().compare(b.toString());
        }
        switch (n.op) {
        case Node::Op::Eq:
            return cmp == 0;
        case Node::Op::Ne:
            return cmp != 0;
        case Node::Op::Lt:
            return cmp < 0;
        case Node::Op::Gt:
            return cmp > 0;
        case Node::Op::Le:
            return cmp <= 0;
        case Node::Op::Ge:
            return cmp >= 0;
        }
    }
    }
    return false;
}

// Walks children before operands, left to right. Names differing only in case are listed once, in
// the spelling met first.
void collect(const Node& n, QStringList& out) {
    for (const auto& c : n.children)
        collect(*c, out);
    if (n.left.isField && !out.contains(n.left.field, Qt::CaseInsensitive))
        out.append(n.left.field);
    if (n.right.isField && !out.contains(n.right.field, Qt::CaseInsensitive))
        out.append(n.right.field);
}

using RequiredTest = FilterExpression::RequiredTest;

// Swaps the sides of a comparison and does not negate it: 5 < x becomes x > 5. Eq and Ne read the
// same both ways.
RequiredTest::Kind mirrored(Node::Op op) {
    switch (op) {
    case Node::Op::Lt:
        return RequiredTest::Kind::Gt;
    case Node::Op::Gt:
        return RequiredTest::Kind::Lt;
    case Node::Op::Le:
        return RequiredTest::Kind::Ge;
    case Node::Op::Ge:
        return RequiredTest::Kind::Le;
    case Node::Op::Eq:
        return RequiredTest::Kind::Eq;
    case Node::Op::Ne:
        break;
    }
    return RequiredTest::Kind::Ne;
}

RequiredTest::Kind kindOf(Node::Op op) {
    // Indexed by the declaration order of Op, so a change to that order needs the same change
    // here.
    static constexpr RequiredTest::Kind kinds[] = {RequiredTest::Kind::Eq, RequiredTest::Kind::Ne,
                                                   RequiredTest::Kind::Lt, RequiredTest::Kind::Gt,
                                                   RequiredTest::Kind::Le, RequiredTest::Kind::Ge};
    return kinds[int(op)];
}

void collectRequired(const Node& n, QVector<RequiredTest>& out) {
    switch (n.kind) {
    // Both sides of an AND must hold for a row to pass, so the tests of both are required, at any
    // depth of nested ANDs.
    case Node::Kind::And:
        for (const auto& c : n.children)
            collectRequired(*c, out);
        return;
    case Node::Kind::IsNull:
    case Node::Kind::IsNotNull:
        if (n.left.isField)
            out.append(
                {n.left.field,
                 n.kind == Node::Kind::IsNull ? RequiredTest::Kind::IsNull : RequiredTest::Kind::IsNotNull,
                 {}});
        return;
    case Node::Kind::Compare:
        // Gives a test only for one field against one literal; two fields or two literals add
        // nothing.
        if (n.left.isField && !n.right.isField)
            out.append({n.left.field, kindOf(n.op), n.right.literal});
        else if (!n.left.isField && n.right.isField)
            out.append({n.right.field, mirrored(n.op), n.left.literal});
        return;
    // Nothing below these is required: with a = 1 OR b = 2 a row may pass while failing a = 1. The
    // list can therefore be incomplete, and passing it does not replace matches.
    case Node::Kind::Or:
    case Node::Kind::Not:
        return;
    }
}

} // namespace

// The parser is a temporary; the nodes hold their own copies of names and literals and outlive it.
FilterExpression::FilterExpression(const QString& text)
    : root_(Parser(text).parse()) {}

// Defaulted here because deleting the tree needs the full Node type, which the header only
// declares.
FilterExpression::~FilterExpression() = default;
// A moved-from expression has no root, and matches, fieldNames and requiredTests dereference it
// unchecked; assign to it before using it again.
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

bool FilterExpression::matches(const FieldReader& read) const {
    return evaluate(*root_, read);
}

QStringList FilterExpression::fieldNames() const {
    QStringList names;
    collect(*root_, names);
    return names;
}

QVector<FilterExpression::RequiredTest> FilterExpression::requiredTests() const {
    QVector<RequiredTest> tests;
    collectRequired(*root_, tests);
    return tests;
}

} // namespace platform
