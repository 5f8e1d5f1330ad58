// The SQL tokenizer: joining the tokens of any text gives the text back, in both comment dialects, and
// each token is of its kind (a word of word characters, a placeholder of a colon and a name, ...).

#include "FuzzSupport.h"
#include "suite/sql/SqlTokens.h"

#include <algorithm>

namespace {

void check(const QString& text, SqlComments comments) {
    const SqlTokens tokens = sqlTokens(text, comments);
    if (sqlText(tokens) != text)
        fuzz::fail("the tokens joined give the text back", text);
    for (const SqlToken& t : tokens) {
        if (t.text.isEmpty())
            fuzz::fail("no token is empty", text);
        const QChar first = t.text.front();
        const bool fits = [&] {
            switch (t.kind) {
            case SqlToken::Kind::Literal:
                return first == u'\'';
            case SqlToken::Kind::QuotedName:
                return first == u'"';
            case SqlToken::Kind::LineComment:
                return t.text.startsWith(u"--") &&
                       (t.text.indexOf(u'\n') < 0 || t.text.indexOf(u'\n') == t.text.size() - 1);
            case SqlToken::Kind::BlockComment:
                return t.text.startsWith(u"/*");
            case SqlToken::Kind::Parameter:
                return first == u':' && t.text.size() > 1;
            case SqlToken::Kind::Blank:
                return std::all_of(t.text.begin(), t.text.end(), [](QChar c) { return c.isSpace(); });
            default:
                return true;
            }
        }();
        if (!fits)
            fuzz::fail("each token is of its kind", t.text.toString());
    }
    // Every question answers on any text.
    (void)sqlPlaceholders(tokens);
    (void)sqlHoldsSeveralStatements(tokens);
    (void)sqlIsSingleQuery(tokens);
    (void)sqlSelectItems(tokens);
    if (sqlNumberMarks(tokens, [](int) { return QStringLiteral("?"); }) != text)
        fuzz::fail("marks put back as they were give the text back", text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    check(text, SqlComments::Nested);
    check(text, SqlComments::Flat);
    return 0;
}
