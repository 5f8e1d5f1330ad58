// The client filter: a text either parses or raises ParseError naming the position; a parsed filter
// evaluates on any row without raising, names only fields of its text, and its negation is its
// complement.

#include "FuzzSupport.h"
#include "platform/data/FilterExpression.h"

#include <QDate>
#include <optional>

namespace {

using platform::FilterExpression;

// Rows of different kinds: everything null, numbers, texts, and a mix chosen by the field's name.
const FilterExpression::FieldReader kReaders[] = {
    [](const QString&) { return QVariant(); },
    [](const QString& name) { return QVariant(double(name.size()) - 3.5); },
    [](const QString& name) { return QVariant(name.toLower()); },
    [](const QString& name) {
        switch (qHash(name) % 5) {
        case 0:
            return QVariant();
        case 1:
            return QVariant(qint64(name.size()));
        case 2:
            return QVariant(QStringLiteral("12.5"));
        case 3:
            return QVariant(QDate(2024, 2, 29));
        default:
            return QVariant(name);
        }
    },
};

std::optional<FilterExpression> parse(const QString& text) {
    try {
        return FilterExpression(text);
    } catch (const platform::ParseError& error) {
        fuzz::checkError(error, "a rejected filter says why", false);
        if (!error.message().contains(QStringLiteral("posición")))
            fuzz::fail("a rejected filter names the position", error.message());
        return std::nullopt;
    }
}

void checkFieldNames(const FilterExpression& filter, const QString& text) {
    for (const QString& name : filter.fieldNames())
        if (name.isEmpty() || !text.contains(name))
            fuzz::fail("field names come from the text", name);
}

void checkNegation(const FilterExpression& filter, const QString& text) {
    const std::optional<FilterExpression> negated = parse(QStringLiteral("NOT (") + text + u')');
    if (!negated)
        fuzz::fail("a filter in parentheses after NOT parses", text);
    for (const auto& read : kReaders)
        if (negated->matches(read) == filter.matches(read))
            fuzz::fail("NOT (filter) is the complement of the filter", text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    try {
        const std::optional<FilterExpression> filter = parse(text);
        if (!filter)
            return 0;
        checkFieldNames(*filter, text);
        checkNegation(*filter, text);
    } catch (...) {
        fuzz::failUnexpected("a filter raises only ParseError, and only while parsing");
    }
    return 0;
}
