/*
 * Parses a small Pascal-like script into statement trees and runs them by walking those trees.
 * ScriptParser reads the procedures first and then an optional main block, and leaves conditions
 * and assigned values to Expression. Script keeps the procedures under lower-case names, which
 * makes lookup case-insensitive. execute() evaluates expressions against the ScriptContext and
 * writes assignments back to it, so later statements work with whatever state the context then
 * holds.
 */
#include "platform/report/script/Script.h"

#include "platform/report/script/Expression.h"
#include "platform/runtime/Errors.h"

namespace report {

namespace {
const QString kWhere = QStringLiteral("script");
// Bounds calls from procedure to procedure, so that one calling itself ends in an error rather
// than exhausting the stack.
constexpr int kMaxDepth = 64;
} // namespace

// A node of the statement tree. It holds its children by value, so a whole procedure is owned
// through its root block.
struct Script::Statement {
    enum class Kind { Block, If, Assign, Call };
    Kind kind = Kind::Block;
    int line = 1;
    // Optional because an Expression can be obtained only by parsing; Block and Call leave it
    // empty.
    std::optional<Expression> expression; // condition or assigned value
    QString object;                       // assigned object, or the called procedure
    QString property;
    std::vector<Statement> children; // block: its statements; if: then and (optional) else
};

namespace {

using Statement = Script::Statement;

class ScriptParser {
public:
    explicit ScriptParser(const QString& text)
        : tokens_(tokenize(text, kWhere), kWhere) {}

    // Fills the two outputs of Script. Procedures must come before the main block.
    void run(QHash<QString, std::shared_ptr<const Statement>>& procedures,
             std::shared_ptr<const Statement>& main) {
        while (tokens_.peek().isWord("procedure")) {
            const int line = tokens_.peek().line;
            auto [name, body] = procedure();
            // Names are compared in lower case, so "Init" and "INIT" clash. The fault names the
            // line of the second declaration, since the stream has already moved past its body.
            if (procedures.contains(name.toLower()))
                tokens_.failAt(QStringLiteral("procedimiento repetido '%1'").arg(name), line);
            procedures.insert(name.toLower(), std::make_shared<const Statement>(std::move(body)));
        }
        if (tokens_.peek().isWord("var"))
            tokens_.fail(QStringLiteral("las declaraciones var no se admiten"));
        // A script that is empty or has only procedures is valid; `main` stays null and runMain()
        // then does nothing.
        if (tokens_.atEnd())
            return;
        main = std::make_shared<const Statement>(block());
        tokens_.expectSymbol(".");
        if (!tokens_.atEnd())
            tokens_.fail(QStringLiteral("sobra texto tras el final del script"));
    }

private:
    std::pair<QString, Statement> procedure() {
        tokens_.expectWord("procedure");
        const QString name = tokens_.expectIdentifier();
        if (tokens_.takeSymbol("("))
            parameters();
        tokens_.expectSymbol(";");
        if (tokens_.peek().isWord("var"))
            tokens_.fail(QStringLiteral("las declaraciones var no se admiten"));
        Statement body = block();
        tokens_.expectSymbol(";");
        return {name, std::move(body)};
    }

    // (Sender: TfrxComponent; A, B: Integer): names and types are read and not used.
    void parameters() {
        if (tokens_.takeSymbol(")"))
            return;
        do {
            // Uses || for its short circuit: at most one modifier is consumed, and having none is
            // fine.
            tokens_.takeWord("var") || tokens_.takeWord("const");
            do
                tokens_.expectIdentifier();
            while (tokens_.takeSymbol(","));
            tokens_.expectSymbol(":");
            tokens_.expectIdentifier();
        } while (tokens_.takeSymbol(";"));
        tokens_.expectSymbol(")");
    }

    Statement block() {
        Statement result{Statement::Kind::Block, tokens_.peek().line};
        tokens_.expectWord("begin");
        // Stray semicolons are skipped as empty statements. Between two statements one is
        // required, while the last may go straight to `end`.
        for (;;) {
            if (tokens_.takeWord("end"))
                return result;
            if (!tokens_.takeSymbol(";")) {
                result.children.push_back(statement());
                if (!tokens_.peek().isSymbol(";") && !tokens_.peek().isWord("end"))
                    tokens_.fail(QStringLiteral("se esperaba ';' o 'end'"));
            }
        }
    }

    Statement statement() {
        const Token& token = tokens_.peek();
        if (token.isWord("begin"))
            return block();
        if (token.isWord("if"))
            return conditional();
        // Without the reserved words check, a misplaced `else` would be taken for a call to a
        // procedure of that name.
        if (token.kind != Token::Kind::Identifier || isReserved(token))
            tokens_.fail(QStringLiteral("se esperaba una instrucción"));
        return assignmentOrCall();
    }

    static bool isReserved(const Token& token) {
        static const char* const words[] = {"then", "else", "do", "procedure", "var", "end"};
        return std::any_of(std::begin(words), std::end(words),
                           [&](const char* word) { return token.isWord(word); });
    }

    Statement conditional() {
        Statement result{Statement::Kind::If, tokens_.take().line};
        // The expression parser leaves the stream at the first token it cannot use, which must be
        // `then`.
        result.expression = Expression::parse(tokens_);
        tokens_.expectWord("then");
        result.children.push_back(branch());
        // The innermost `if` still being parsed sees the `else` first, so a dangling `else`
        // belongs to the nearest `if`.
        if (tokens_.takeWord("else"))
            result.children.push_back(branch());
        return result;
    }

    // An empty branch ("then else", "then;") is a valid empty statement.
    Statement branch() {
        // The token that ends the branch is left for the caller. Returning an empty block keeps
        // children[0] present, so `if a then else B` stores the empty block first and B second.
        if (tokens_.peek().isSymbol(";") || tokens_.peek().isWord("else") || tokens_.peek().isWord("end"))
            return Statement{Statement::Kind::Block, tokens_.peek().line};
        return statement();
    }

    // A dot after the first name makes an assignment to a property; without it the statement is a
    // call. The procedure's existence is not checked here, so a body may call a procedure declared
    // further down.
    Statement assignmentOrCall() {
        const Token& first = tokens_.take();
        Statement result{Statement::Kind::Call, first.line};
        result.object = first.text;
        if (tokens_.takeSymbol(".")) {
            result.kind = Statement::Kind::Assign;
            result.property = tokens_.expectIdentifier();
            tokens_.expectSymbol(":=");
            result.expression = Expression::parse(tokens_);
            return result;
        }
        if (tokens_.peek().isSymbol(":="))
            tokens_.fail(QStringLiteral("solo se puede asignar a propiedades de objetos (Objeto.Text)"));
        // `P` and `P()` are equivalent; anything between the parentheses is refused.
        if (tokens_.takeSymbol("(") && !tokens_.takeSymbol(")"))
            tokens_.fail(QStringLiteral("los procedimientos no llevan argumentos"));
        return result;
    }

    TokenStream tokens_;
};

} // namespace

Script::Script() = default;
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;

Script Script::parse(const QString& text) {
    Script result;
    ScriptParser(text).run(result.procedures_, result.main_);
    return result;
}

bool Script::hasProcedure(const QString& name) const {
    return procedures_.contains(name.toLower());
}

// Raises an error for an unknown name; hasProcedure() lets a caller ask first.
void Script::run(const QString& procedure, ScriptContext& context) const {
    const auto found = procedures_.constFind(procedure.toLower());
    if (found == procedures_.cend())
        throw platform::ParseError(QStringLiteral("el procedimiento '%1' no existe").arg(procedure), kWhere);
    execute(**found, context, 0);
}

void Script::runMain(ScriptContext& context) const {
    if (main_)
        execute(*main_, context, 0);
}

// `depth` counts procedure calls, not nested blocks: blocks and branches pass it on unchanged.
void Script::execute(const Statement& statement, ScriptContext& context, int depth) const {
    // Built before the `try` because the handler below needs it too.
    const QString where = kWhere + QStringLiteral(", línea %1").arg(statement.line);
    try {
        switch (statement.kind) {
        case Statement::Kind::Block:
            for (const Statement& child : statement.children)
                execute(child, context, depth);
            break;
        case Statement::Kind::If: {
            const QVariant condition = statement.expression->evaluate(context);
            // Null is accepted as a condition and takes the `else` path; a number or a text is
            // refused.
            if (condition.typeId() != QMetaType::Bool && !condition.isNull())
                throw platform::ParseError(QStringLiteral("la condición no es un valor lógico"), where);
            if (condition.toBool())
                execute(statement.children[0], context, depth);
            else if (statement.children.size() > 1)
                execute(statement.children[1], context, depth);
            break;
        }
        case Statement::Kind::Assign:
            context.setProperty(statement.object, statement.property,
                                statement.expression->evaluate(context));
            break;
        case Statement::Kind::Call: {
            // Looked up when the call runs, so a call to a missing procedure fails only if it is
            // reached.
            const auto found = procedures_.constFind(statement.object.toLower());
            if (found == procedures_.cend())
                throw platform::ParseError(
                    QStringLiteral("el procedimiento '%1' no existe").arg(statement.object), where);
            // The entry procedure runs at depth 0 and each call adds one, so 64 nested calls are
            // allowed and a call made at depth 64 fails.
            if (depth >= kMaxDepth)
                throw platform::ParseError(QStringLiteral("demasiadas llamadas anidadas"), where);
            execute(**found, context, depth + 1);
            break;
        }
        }
    } catch (const platform::ParseError&) {
        // Already names its place, so it travels up through the enclosing statements untouched.
        // This handler must come before the one for platform::Error.
        throw;
    } catch (const platform::Error& error) {
        // Errors without a place, such as an unknown name from the context, get the line of the
        // innermost statement being run.
        throw platform::ParseError(error.message(), where);
    }
}

} // namespace report
