#include "host/ExtraParamParser.h"

#include "suite/session/SessionGlobals.h"

namespace {

constexpr QChar kBlank = u' ';
constexpr QChar kQuote = u'"';

// Walks the string once. S, the part not yet split, is text[pos, size); since only its front is ever
// taken off, trimming its tail on every pass comes to the same as stopping at the last character above
// code 32, `end`. Within a pass T is S's front up to the current character, so "T trimmed equals S
// trimmed" holds exactly when that character is the last one of S that is not a quote or control.
class Splitter {
public:
    explicit Splitter(const QString& text)
        : text_(text)
        , end_(text.size()) {
        while (end_ > 0 && platform::isTrimmedOff(text_[end_ - 1]))
            --end_;
    }

    QStringList split() {
        QStringList params;
        while (pos_ < end_) {
            params.append(platform::trimControls(takeParameter()));
            while (pos_ < text_.size() && platform::isTrimmedOff(text_[pos_]))
                ++pos_;
        }
        return params;
    }

private:
    QStringView takeParameter() {
        const QStringView s(text_);
        for (qsizetype i = pos_;; ++i) {
            const QChar c = text_[i];
            if (c == kBlank)
                return take(i);
            if (c != kQuote && i == end_ - 1)
                return take(i + 1);
            if (c == kQuote) {
                // A quote after other characters of a word ends that word, and then opens the next
                // parameter; control characters in front of it are trimmed off.
                if (!platform::trimControls(s.sliced(pos_, i - pos_)).isEmpty())
                    return take(i);
                return takeQuoted(i + 1);
            }
        }
    }

    // Everything up to the next quote, or nothing when there is none; the closing quote goes with it.
    QStringView takeQuoted(qsizetype start) {
        const qsizetype close = text_.indexOf(kQuote, start);
        pos_ = close < 0 ? start : close + 1;
        return close < 0 ? QStringView() : QStringView(text_).sliced(start, close - start);
    }

    QStringView take(qsizetype upTo) {
        const QStringView token = QStringView(text_).sliced(pos_, upTo - pos_);
        pos_ = upTo;
        return token;
    }

    const QString& text_;
    qsizetype end_;
    qsizetype pos_ = 0;
};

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

ExtraParams parseExtraParams(const QString& text) {
    ExtraParams result;
    result.params = Splitter(text).split();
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
