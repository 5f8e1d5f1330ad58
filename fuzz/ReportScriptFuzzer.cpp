// The template's script: a text parses or raises ParseError naming the line; running the main block or
// any procedure either ends or raises ParseError naming the line, whatever the statements do.

#include "FuzzSupport.h"
#include "ReportContext.h"
#include "platform/report/script/Script.h"

#include <QRegularExpression>
#include <optional>

namespace {

using report::Script;

void checkParseError(const platform::ParseError& error, const char* what) {
    fuzz::checkError(error, what, true);
    if (!error.where().startsWith(QLatin1String("script")))
        fuzz::fail("script errors name the script", error.where());
}

std::optional<Script> parse(const QString& text) {
    try {
        return Script::parse(text);
    } catch (const platform::ParseError& error) {
        checkParseError(error, "a rejected script says why and where");
        // Needed besides the check above, which is content with a place that merely starts with
        // "script".
        if (!error.where().contains(QStringLiteral("línea")))
            fuzz::fail("a rejected script names the line", error.where());
        return std::nullopt;
    }
}

// Each call builds its own context, so properties set by one procedure are not seen by the next.
// Only ParseError ends here; anything else, UnknownName included, goes on to the catch-all in
// LLVMFuzzerTestOneInput.
template <typename Run> void run(Run body) {
    try {
        fuzz::ReportContext context;
        body(context);
    } catch (const platform::ParseError& error) {
        checkParseError(error, "a failed statement says why and where");
    }
}

// Searches the raw text and not the parsed script, so "procedure Foo" inside a comment or a string
// also yields "Foo", and a repeated name is listed twice. The caller therefore asks hasProcedure()
// before running a name.
QStringList procedureNames(const QString& text) {
    static const QRegularExpression declaration(QStringLiteral("\\bprocedure\\s+(\\w+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (auto it = declaration.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    try {
        const std::optional<Script> script = parse(text);
        if (!script)
            return 0;
        // The one parsed script serves all the runs below, so a later run also shows whether it
        // still works after an earlier one failed.
        run([&](fuzz::ReportContext& context) { script->runMain(context); });
        for (const QString& name : procedureNames(text))
            if (script->hasProcedure(name))
                run([&](fuzz::ReportContext& context) { script->run(name, context); });
        // Asking for a name the text has normally not declared must also end or raise ParseError.
        run([&](fuzz::ReportContext& context) { script->run(QStringLiteral("NoSuchProcedure"), context); });
    } catch (...) {
        fuzz::failUnexpected("the script raises only ParseError");
    }
    return 0;
}
