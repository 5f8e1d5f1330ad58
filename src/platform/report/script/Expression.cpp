/*
 * Turns the text of an expression into a tree of constant nodes and computes a value from that
 * tree. Parser is a recursive descent over the token stream: expression() handles a comparison,
 * simple() sums, term() products and factor() single values, and the level of a method gives its
 * operators their precedence. Evaluator then walks the tree, asks the EvalContext for fields,
 * variables and properties, and applies the operators to QVariants. Syntax, function names and
 * argument counts are settled while parsing; operand types are checked during evaluation. The tree
 * is not modified after parsing, so one Expression can be evaluated repeatedly against different
 * contexts.
 */
#include "platform/report/script/Expression.h"

#include "platform/report/script/ExpressionFunctions.h"
#include "platform/runtime/Errors.h"

#include <algorithm>
#include <iterator>

namespace report {

// One node of the tree. The parser fills it by position, as in Node{kind, line, {}, first,
// second}, so reordering the members silently changes what those initialisers mean. For a Call,
// `first` holds the function's name as written.
struct Expression::Node {
    enum class Kind { Literal, Field, Variable, Property, Not, Negate, Binary, Call };
    Kind kind = Kind::Literal;
    int line = 1;
    QVariant literal;
    QString first;  // data set, variable, object or operator
    QString second; // field or property
    // Set for Call nodes while parsing; it points into the static function table, so the node does
    // not own it.
    const ExpressionFunction* function = nullptr;
    // One operand for Not and Negate, two for Binary, as many as the function's arity for Call.
    // The evaluator indexes them without checking the size.
    std::vector<std::shared_ptr<const Node>> operands;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::shared_ptr<const Node>;

// Nodes are frozen as const on creation, which lets copies of an Expression share one tree.
NodePtr makeNode(Node node) {
    return std::make_shared<const Node>(std::move(node));
}

const char* const kRelations[] = {"=", "<>", "<", ">", "<=", ">="};
// Deeper nesting than any template needs would only run the parser out of stack.
constexpr int kMaxNesting = 200;

// Used by the parser to recognise a comparison and by the evaluator to send it to compare(), so
// both sides agree on the same list.
bool isRelation(const QString& op) {
    return std::any_of(std::begin(kRelations), std::end(kRelations),
                       [&](const char* relation) { return op == QLatin1String(relation); });
}

// Consumes tokens from a stream it does not own and stops at the first token that cannot continue
// the expression. The caller decides whether what is left there is acceptable.
class Parser {
public:
    explicit Parser(TokenStream& tokens)
        : tokens_(tokens) {}

    NodePtr expression() {
        NodePtr left = simple();
        // An `if`, not a loop: comparisons do not chain. In `a < b < c` the second `<` stays in
        // the stream for the caller.
        if (tokens_.peek().kind == Token::Kind::Symbol && isRelation(tokens_.peek().text))
            return binary(left, [this] { return simple(); });
        return left;
    }

private:
    // Called with the operator as the next token. The operator must be taken before next() parses
    // the right operand; the braced list guarantees that next() sees the stream after it. The
    // operator is stored in lower case because the evaluator compares it with "and", "or", "div"
    // and "mod" exactly.
    template <typename Next> NodePtr binary(NodePtr left, Next next) {
        const Token& op = tokens_.take();
        Node node{Node::Kind::Binary, op.line};
        node.first = op.text.toLower();
        node.operands = {std::move(left), next()};
        return makeNode(std::move(node));
    }

    // The loop folds to the left: `10 - 3 - 2` becomes (10 - 3) - 2 = 5. `or` sits at this level,
    // as in Pascal, and so binds tighter than a comparison.
    NodePtr simple() {
        NodePtr left = term();
        while (tokens_.peek().isSymbol("+") || tokens_.peek().isSymbol("-") || tokens_.peek().isWord("or"))
            left = binary(left, [this] { return term(); });
        return left;
    }

    // `and` ranks with multiplication, so `a = 1 and b` reads as a = (1 and b). Comparisons joined
    // by `and` or `or` need their own parentheses.
    NodePtr term() {
        NodePtr left = factor();
        while (tokens_.peek().isSymbol("*") || tokens_.peek().isSymbol("/") || tokens_.peek().isWord("div") ||
               tokens_.peek().isWord("mod") || tokens_.peek().isWord("and"))
            left = binary(left, [this] { return factor(); });
        return left;
    }

    // The operand is a single factor, not a whole term: `-2 * 3` is (-2) * 3, and `not a = b` is
    // (not a) = b.
    NodePtr unary(Node::Kind kind, int line) {
        Node node{kind, line};
        node.operands = {factor()};
        return makeNode(std::move(node));
    }

    NodePtr literal(QVariant value, int line) {
        return makeNode(Node{Node::Kind::Literal, line, std::move(value)});
    }

    // Every nested part of an expression passes through here.
    NodePtr factor() {
        // The count is of open levels, not of factors seen: `((1))` reaches 3, while `1 + 1 + 1`
        // stays at 1 because the count drops again after each factor. Level 200 is accepted and
        // the next one fails.
        if (nesting_ == kMaxNesting)
            tokens_.fail(QStringLiteral("expresión demasiado anidada"));
        ++nesting_;
        NodePtr result = nestedFactor();
        --nesting_;
        return result;
    }

    // Rejects a literal beyond 64 bits instead of storing a wrong number: 9223372036854775807
    // passes, 9223372036854775808 does not.
    NodePtr integer() {
        const Token& token = tokens_.peek();
        bool ok = false;
        const qlonglong value = token.text.toLongLong(&ok);
        if (!ok)
            tokens_.fail(QStringLiteral("entero fuera de rango"));
        return literal(value, tokens_.take().line);
    }

    NodePtr nestedFactor() {
        const Token& token = tokens_.peek();
        // Copied before a token is taken, so that the node reports the line where the value
        // starts.
        const int line = token.line;
        switch (token.kind) {
        case Token::Kind::Integer:
            return integer();
        case Token::Kind::Float:
            return literal(tokens_.take().text.toDouble(), line);
        case Token::Kind::String:
            return literal(tokens_.take().text, line);
        case Token::Kind::Identifier:
            return named();
        default:
            break;
        }
        // Signs reach this point only where a value is expected; between two values simple() has
        // already taken them as operators.
        if (tokens_.takeSymbol("-"))
            return unary(Node::Kind::Negate, line);
        // A leading plus leaves no node: the operand is returned as it is.
        if (tokens_.takeSymbol("+"))
            return factor();
        // Parentheses leave no node either; they act purely through the shape of the tree, by
        // restarting at the lowest precedence.
        if (tokens_.takeSymbol("(")) {
            NodePtr inner = expression();
            tokens_.expectSymbol(")");
            return inner;
        }
        // In the position of a value `<` opens a reference; after a value, expression() reads it
        // as less-than. That is how `<Page> < 10` can be told apart.
        if (tokens_.takeSymbol("<"))
            return angled();
        tokens_.fail(QStringLiteral("se esperaba un valor"));
    }

    // <DS."F"> or <Variable>.
    NodePtr angled() {
        const int line = tokens_.peek().line;
        const QString name = tokens_.expectIdentifier();
        NodePtr result;
        if (tokens_.takeSymbol(".")) {
            if (tokens_.peek().kind != Token::Kind::QuotedName)
                tokens_.fail(QStringLiteral("se esperaba el nombre de un campo entre comillas dobles"));
            result = field(name, tokens_.take().text, line);
        } else {
            result = makeNode(Node{Node::Kind::Variable, line, {}, name});
        }
        tokens_.expectSymbol(">");
        return result;
    }

    NodePtr field(const QString& dataSet, const QString& fieldName, int line) {
        return makeNode(Node{Node::Kind::Field, line, {}, dataSet, fieldName});
    }

    // Sorts out what an identifier starts. The word operators and constants are tested first, so
    // they cannot serve as bare variable names. After that the next token decides: `(` means a
    // call, `.` a field or a property, anything else a variable.
    NodePtr named() {
        const Token& token = tokens_.take();
        const QString name = token.text;
        if (token.isWord("not"))
            return unary(Node::Kind::Not, token.line);
        if (token.isWord("true") || token.isWord("false"))
            return literal(token.isWord("true"), token.line);
        if (token.isWord("null") || token.isWord("nil"))
            return literal(QVariant(), token.line);
        if (tokens_.peek().isSymbol("("))
            return call(name, token.line);
        if (tokens_.takeSymbol(".")) {
            // The quotes make the difference: DS."F" is a field of a data set, Obj.Prop a property
            // of an object.
            if (tokens_.peek().kind == Token::Kind::QuotedName)
                return field(name, tokens_.take().text, token.line);
            const QString property = tokens_.expectIdentifier();
            return makeNode(Node{Node::Kind::Property, token.line, {}, name, property});
        }
        return makeNode(Node{Node::Kind::Variable, token.line, {}, name});
    }

    // Resolves the function while parsing, so an unknown name fails even if the call would not be
    // reached in an evaluation.
    NodePtr call(const QString& name, int line) {
        Node node{Node::Kind::Call, line, {}, name};
        node.function = findFunction(name);
        if (node.function == nullptr)
            tokens_.failAt(QStringLiteral("función desconocida '%1'").arg(name), line);
        tokens_.expectSymbol("(");
        // An immediate `)` means no arguments; otherwise at least one expression is required, and
        // one more after each comma.
        if (!tokens_.takeSymbol(")")) {
            do
                node.operands.push_back(expression());
            while (tokens_.takeSymbol(","));
            tokens_.expectSymbol(")");
        }
        // The functions index their argument list without checking it, so this test is what keeps
        // them within bounds. `Copy(x, 1)` has 2 operands against an arity of 3 and is refused.
        // The fault names the line of the function's name, since the arguments may run over
        // several lines.
        if (static_cast<int>(node.operands.size()) != node.function->arity)
            tokens_.failAt(QStringLiteral("%1 lleva %2 argumentos").arg(name).arg(node.function->arity),
                           line);
        return makeNode(std::move(node));
    }

    TokenStream& tokens_;
    int nesting_ = 0;
};

// Bool is left out on purpose of the rules below: `true + 1` is a type mismatch, not 2.
bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& value) {
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

bool isDateTime(const QVariant& value) {
    return value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime;
}

// Lives for a single evaluation and keeps references to the context and to the place name, both of
// which must outlive it.
class Evaluator {
public:
    Evaluator(EvalContext& context, const QString& where)
        : context_(context)
        , where_(where) {}

    QVariant eval(const Node& node) {
        switch (node.kind) {
        case Node::Kind::Literal:
            return node.literal;
        case Node::Kind::Field:
            return context_.field(node.first, node.second);
        case Node::Kind::Variable:
            return context_.variable(node.first);
        case Node::Kind::Property:
            return context_.property(node.first, node.second);
        case Node::Kind::Not:
            return !boolean(eval(*node.operands[0]), node);
        case Node::Kind::Negate:
            return negate(eval(*node.operands[0]), node);
        case Node::Kind::Binary:
            return binary(node);
        case Node::Kind::Call:
            return call(node);
        }
        return {};
    }

private:
    [[noreturn]] void fail(const QString& message, const Node& node) const {
        throw platform::ParseError(message, where_ + QStringLiteral(", línea %1").arg(node.line));
    }

    // No conversion takes place: 1, "true" and null are refused as operands of and, or and not.
    bool boolean(const QVariant& value, const Node& node) const {
        if (value.typeId() != QMetaType::Bool)
            fail(QStringLiteral("se esperaba un valor lógico y se obtuvo \"%1\"").arg(value.toString()),
                 node);
        return value.toBool();
    }

    // Numbers, and texts that read as numbers, take part in arithmetic and numeric comparison.
    std::optional<double> number(const QVariant& value) const {
        if (isNumber(value))
            return value.toDouble();
        if (isText(value)) {
            bool ok = false;
            const double result = value.toString().trimmed().toDouble(&ok);
            if (ok)
                return result;
        }
        return std::nullopt;
    }

    // For callers that have already dealt with null, which would fail here as not being a number.
    double requireNumber(const QVariant& value, const Node& node) const {
        const auto result = number(value);
        if (!result)
            fail(QStringLiteral("se esperaba un número y se obtuvo \"%1\"").arg(value.toString()), node);
        return *result;
    }

    // Integer results that do not fit in 64 bits are a fault, not a wrapped-around number.
    qlonglong checked(bool overflowed, qlonglong value, const Node& node) const {
        if (overflowed)
            fail(QStringLiteral("el resultado no cabe en un entero"), node);
        return value;
    }

    QVariant negate(const QVariant& value, const Node& node) const {
        // Null passes through negation as null, as it does in arithmetic().
        if (value.isNull())
            return {};
        if (isInteger(value)) {
            qlonglong result = 0;
            // Subtracting from zero with a check catches the one integer without a counterpart,
            // -9223372036854775808.
            const bool overflowed = __builtin_sub_overflow(qlonglong(0), value.toLongLong(), &result);
            return checked(overflowed, result, node);
        }
        // A numeric text ends up here too, so "5" negated gives the double -5.
        return -requireNumber(value, node);
    }

    QVariant call(const Node& node) {
        QVariantList arguments;
        // Arguments are evaluated outside the `try`, so a fault inside an argument keeps its own
        // message and line. Errors from the function itself carry no place and are given this
        // node's line below.
        for (const NodePtr& operand : node.operands)
            arguments << eval(*operand);
        try {
            return node.function->call(arguments);
        } catch (const platform::Error& error) {
            fail(error.message(), node);
        }
    }

    QVariant binary(const Node& node) {
        const QString& op = node.first;
        if (op == QLatin1String("and") || op == QLatin1String("or")) {
            const bool left = boolean(eval(*node.operands[0]), node);
            // One test covers both operators: `or` is decided by a true left side, `and` by a
            // false one. The right side is then not evaluated, so its faults do not arise.
            if (left == (op == QLatin1String("or")))
                return left; // Pascal's short-circuit evaluation
            return boolean(eval(*node.operands[1]), node);
        }
        const QVariant left = eval(*node.operands[0]);
        const QVariant right = eval(*node.operands[1]);
        if (op == QLatin1String("+"))
            return add(left, right, node);
        if (isRelation(op))
            return compare(op, left, right);
        return arithmetic(op, left, right, node);
    }

    QVariant add(const QVariant& left, const QVariant& right, const Node& node) const {
        // Text on either side turns + into concatenation, even when it reads as a number: "2" + 3
        // gives "23", whereas "2" * 3 gives 6. A null beside a text counts as empty.
        if (isText(left) || isText(right))
            return QVariant(left.toString() + right.toString());
        return arithmetic(QStringLiteral("+"), left, right, node);
    }

    QVariant arithmetic(const QString& op, const QVariant& left, const QVariant& right,
                        const Node& node) const {
        // Null wins over the checks that follow: null div 0 is null, not a division by zero.
        if (left.isNull() || right.isNull())
            return {};
        const double a = requireNumber(left, node);
        const double b = requireNumber(right, node);
        // Tells exact 64-bit arithmetic from arithmetic in doubles. A numeric text does not count
        // as an integer, so "6" div 2 is refused.
        const bool integers = isInteger(left) && isInteger(right);
        if (op == QLatin1String("div") || op == QLatin1String("mod")) {
            if (!integers)
                fail(QStringLiteral("%1 pide enteros").arg(op), node);
            const qlonglong x = left.toLongLong();
            const qlonglong y = right.toLongLong();
            if (y == 0)
                fail(QStringLiteral("división por cero"), node);
            if (y == -1) // the smallest integer has no positive counterpart: x / -1 would trap
                return op == QLatin1String("div") ? negate(left, node) : QVariant(qlonglong(0));
            // C++ truncates toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
            return op == QLatin1String("div") ? x / y : x % y;
        }
        // This division yields a double even for two integers: 7 / 2 is 3.5.
        if (op == QLatin1String("/")) {
            if (b == 0)
                fail(QStringLiteral("división por cero"), node);
            return a / b;
        }
        if (integers) {
            const qlonglong x = left.toLongLong();
            const qlonglong y = right.toLongLong();
            qlonglong result = 0;
            const bool overflowed = op == QLatin1String("+")   ? __builtin_add_overflow(x, y, &result)
                                    : op == QLatin1String("-") ? __builtin_sub_overflow(x, y, &result)
                                                               : __builtin_mul_overflow(x, y, &result);
            return checked(overflowed, result, node);
        }
        return op == QLatin1String("+") ? a + b : op == QLatin1String("-") ? a - b : a * b;
    }

    // Null equals only null; numbers compare as numbers (also against numeric texts), dates as
    // dates, anything else as text with case.
    static QVariant compare(const QString& op, const QVariant& left, const QVariant& right) {
        // Ordering against null is false, even between two nulls: null = null holds but null <=
        // null does not.
        if (left.isNull() || right.isNull()) {
            const bool same = left.isNull() && right.isNull();
            return op == QLatin1String("=") ? same : op == QLatin1String("<>") ? !same : false;
        }
        int order = 0;
        // One side must be a real number for a numeric comparison. 10 > "9" compares 10 with 9 and
        // holds, while "10" > "9" compares texts and does not.
        const bool numeric = isNumber(left) || isNumber(right);
        bool ok1 = false;
        bool ok2 = false;
        const double a = left.toString().toDouble(&ok1);
        const double b = right.toString().toDouble(&ok2);
        // If the other side does not read as a number, the comparison falls through to text.
        if (numeric && ok1 && ok2)
            order = a < b ? -1 : a > b ? 1 : 0;
        else if (isDateTime(left) && isDateTime(right))
            order = left.toDateTime() < right.toDateTime()   ? -1
                    : left.toDateTime() > right.toDateTime() ? 1
                                                             : 0;
        else
            order = QString::compare(left.toString(), right.toString(), Qt::CaseSensitive);
        if (op == QLatin1String("="))
            return order == 0;
        if (op == QLatin1String("<>"))
            return order != 0;
        if (op == QLatin1String("<"))
            return order < 0;
        if (op == QLatin1String(">"))
            return order > 0;
        if (op == QLatin1String("<="))
            return order <= 0;
        // Only >= is left, because binary() calls this for relations alone.
        return order >= 0;
    }

    EvalContext& context_;
    const QString& where_;
};

} // namespace

Expression::Expression(std::shared_ptr<const Node> root, std::shared_ptr<const QString> where)
    : root_(std::move(root))
    , where_(std::move(where)) {}

// Stops after one expression without demanding the end of the stream; the script parser relies on
// this to go on with `then` or `;`. The place is copied into the Expression because faults can
// arise long after the stream is gone.
Expression Expression::parse(TokenStream& tokens) {
    NodePtr root = Parser(tokens).expression();
    return Expression(std::move(root), std::make_shared<const QString>(tokens.where()));
}

Expression Expression::parse(const QString& text, const QString& where) {
    TokenStream tokens(tokenize(text, where), where);
    Expression result = parse(tokens);
    // Here the text must be one expression and nothing more, so `1 2` fails.
    if (!tokens.atEnd())
        tokens.fail(QStringLiteral("sobra texto tras la expresión"));
    return result;
}

QVariant Expression::evaluate(EvalContext& context) const {
    return Evaluator(context, *where_).eval(*root_);
}

} // namespace report
