#include "host/ExtraParamParser.h"

#include "suite/SessionGlobals.h"

namespace {

constexpr QChar kBlank = u' ';
constexpr QChar kQuote = u'"';

// A quoted parameter at the front of `s`: everything up to the next quote (none: empty), which is
// consumed with it.
QString takeQuoted(QString& s) {
    s.remove(0, 1);
    const qsizetype close = s.indexOf(kQuote);
    const QString token = close < 0 ? QString() : s.left(close);
    if (close >= 0)
        s.remove(0, close + 1);
    return token;
}

// One pass: takes the first parameter off the front of `s` and returns it untrimmed.
QString takeParameter(QString& s) {
    QString token;
    const QString trimmedS = trimControls(s);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != kBlank && c != kQuote)
            token.append(c);
        if (c == kBlank || trimControls(token) == trimmedS) {
            s.remove(0, token.size());
            return token;
        }
        if (c == kQuote) {
            // A quote after other characters of a word ends that word; the quote then opens the
            // next parameter. Control characters in front of the quote are trimmed off.
            s.remove(0, token.size());
            return trimControls(token).isEmpty() ? takeQuoted(s) : token;
        }
    }
    s.clear();
    return token;
}

bool isCondition(const QString& param) {
    if (param.size() < 3)
        return false;
    QString head = param.left(3);
    for (QChar& c : head)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return head == u"AND";
}

} // namespace

// Not QString::trimmed: the runtime's trim removes every code up to 32, and only those.
QString trimControls(const QString& s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s[first].unicode() <= 32)
        ++first;
    while (last > first && s[last - 1].unicode() <= 32)
        --last;
    return s.mid(first, last - first);
}

ExtraParams parseExtraParams(const QString& text) {
    ExtraParams result;
    QString s = text;
    while (!trimControls(s).isEmpty()) {
        result.params.append(trimControls(takeParameter(s)));
        s = trimControls(s);
    }
    // Backwards, so that the first condition in the string is the one that stays.
    for (qsizetype i = result.params.size() - 1; i >= 0; --i) {
        if (isCondition(result.params[i])) {
            result.condition = result.params[i];
            result.params.removeAt(i);
        }
    }
    return result;
}

void ParsearParametros() {
    ExtraParams parsed = parseExtraParams(gStParHpv);
    gSlParams = newParamList();
    *gSlParams = std::move(parsed.params);
    gStParHpv = std::move(parsed.condition);
}
