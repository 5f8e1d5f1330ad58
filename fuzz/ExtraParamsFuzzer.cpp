// The extra-parameter parser: any text splits, in full, into parameters that are slices of it, trimmed,
// with the first "AND..." parameter taken out as the condition.

#include "FuzzSupport.h"
#include "host/ExtraParamParser.h"

#include <QStringList>

namespace {

bool isControl(QChar c) {
    return c.unicode() <= 32;
}

// ASCII letters only: "and" in any case, nothing that merely folds to it.
bool startsWithAnd(const QString& s) {
    const auto is = [&](qsizetype i, char upper) {
        return s[i] == QLatin1Char(upper) || s[i] == QLatin1Char(char(upper + 32));
    };
    return s.size() >= 3 && is(0, 'A') && is(1, 'N') && is(2, 'D');
}

// What the parser must give for a list of parameters: the conditions out, the first one kept.
ExtraParams expected(const QStringList& params) {
    ExtraParams result;
    bool haveCondition = false;
    for (const QString& p : params) {
        if (!startsWithAnd(p)) {
            result.params << p;
        } else if (!haveCondition) {
            result.condition = p;
            haveCondition = true;
        }
    }
    return result;
}

void compare(const ExtraParams& got, const ExtraParams& want, const char* what, const QString& input) {
    if (got.params != want.params || got.condition != want.condition)
        fuzz::fail(what, QStringLiteral("input [%1]\ngot [%2] cond [%3]\nwant [%4] cond [%5]")
                             .arg(input, got.params.join(u'|'), got.condition, want.params.join(u'|'),
                                  want.condition));
}

void checkShape(const ExtraParams& got, const QString& input) {
    for (const QString& p : got.params) {
        if (!p.isEmpty() && (isControl(p.front()) || isControl(p.back())))
            fuzz::fail("parameters are trimmed", p);
        if (!input.contains(p))
            fuzz::fail("a parameter is a slice of the input", p);
        if (startsWithAnd(p))
            fuzz::fail("conditions leave the parameter list", p);
    }
    if (!got.condition.isEmpty() && !startsWithAnd(got.condition))
        fuzz::fail("the condition begins with AND", got.condition);
}

// Without quotes the string is words between blanks; words of control characters only vanish. The
// string is not trimmed before the first pass, so a blank among its leading control characters ends an
// empty first parameter.
void checkUnquoted(const QString& input, const ExtraParams& got) {
    QStringList words;
    qsizetype lead = 0;
    while (lead < input.size() && isControl(input[lead]))
        ++lead;
    if (lead < input.size() && input.left(lead).contains(u' '))
        words << QString();
    for (const QString& word : input.split(u' '))
        if (const QString w = trimControls(word); !w.isEmpty())
            words << w;
    compare(got, expected(words), "unquoted text splits at blanks", input);
}

// Each piece in double quotes, joined by blanks, comes back as the piece trimmed, blanks and all.
void checkQuoted(const QString& input) {
    QString stripped = input;
    stripped.remove(u'"');
    const QStringList pieces = stripped.split(u'|');
    QStringList quoted;
    QStringList trimmed;
    for (const QString& piece : pieces) {
        quoted << u'"' + piece + u'"';
        trimmed << trimControls(piece);
    }
    const QString joined = quoted.join(u' ');
    compare(parseExtraParams(joined), expected(trimmed), "quoted pieces come back whole", joined);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = fuzz::text(data, size);
    try {
        const ExtraParams got = parseExtraParams(input);
        checkShape(got, input);
        if (!input.contains(u'"'))
            checkUnquoted(input, got);
        checkQuoted(input);
    } catch (...) {
        fuzz::failUnexpected("the parser raises nothing");
    }
    return 0;
}
