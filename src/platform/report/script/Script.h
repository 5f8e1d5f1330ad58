#pragma once
// Report engine, expressions and script: ScriptContext, Script.

#include "platform/report/script/EvalContext.h"
#include "platform/runtime/Export.h"

#include <QHash>
#include <memory>
#include <vector>

namespace report {

/// What the script may change besides reading: properties of template objects (Text, Visible).
class ScriptContext : public EvalContext {
public:
    virtual void setProperty(const QString& object, const QString& property, const QVariant& value) = 0;
};

/// The template's script: procedures and a main block in a Pascal-like language (begin/end blocks,
/// if/then/else, assignments to Obj.Text and Obj.Visible, calls of other procedures). A script it
/// cannot parse, or a statement that fails while running, raises platform::ParseError naming the line.
class WX_EXPORT Script {
public:
    struct Statement;

    Script();
    ~Script();
    Script(Script&&) noexcept;
    Script& operator=(Script&&) noexcept;

    static Script parse(const QString& text);

    bool hasProcedure(const QString& name) const;
    /// Runs a procedure; an unknown name raises platform::ParseError.
    void run(const QString& procedure, ScriptContext& context) const;
    void runMain(ScriptContext& context) const;

private:
    void execute(const Statement& statement, ScriptContext& context, int depth) const;

    QHash<QString, std::shared_ptr<const Statement>> procedures_; // lower-case name -> body
    std::shared_ptr<const Statement> main_;
};

} // namespace report
