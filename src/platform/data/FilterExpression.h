#pragma once
// Platform data-set layer: FilterExpression.

#include "platform/runtime/Export.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace platform {

/// A client filter: comparisons of a field with a literal (= <> < > <= >=, IS [NOT] NULL) joined by AND,
/// OR, NOT and parentheses. Parsed once; evaluated for each row through a field reader.
class WX_EXPORT FilterExpression {
public:
    using FieldReader = std::function<QVariant(const QString& fieldName)>;

    /// A test of one field that every row passing the expression passes: a comparison with a literal
    /// (the literal a number or a text, as written) or a null test.
    struct RequiredTest {
        enum class Kind { Eq, Ne, Lt, Gt, Le, Ge, IsNull, IsNotNull };
        QString field;
        Kind kind = Kind::Eq;
        QVariant literal;
    };

    /// Raises ParseError naming the position of the fault.
    explicit FilterExpression(const QString& text);
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    bool matches(const FieldReader& read) const;
    /// Field names the expression refers to.
    QStringList fieldNames() const;
    /// The tests joined by AND at the top of the expression, so that a reader may leave out the rows
    /// that fail one of them before they arrive; tests under OR or NOT are not among them.
    QVector<RequiredTest> requiredTests() const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

} // namespace platform
