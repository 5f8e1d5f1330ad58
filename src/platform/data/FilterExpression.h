#pragma once

#include "platform/runtime/Export.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace platform {

/// A client filter: comparisons of a field with a literal (= <> < > <= >=, IS [NOT] NULL) joined by AND,
/// OR, NOT and parentheses. Parsed once; evaluated for each row through a field reader.
class WX_EXPORT FilterExpression {
public:
    using FieldReader = std::function<QVariant(const QString& fieldName)>;

    /// Raises ParseError naming the position of the fault.
    explicit FilterExpression(const QString& text);
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    bool matches(const FieldReader& read) const;
    /// Field names the expression refers to.
    QStringList fieldNames() const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

} // namespace platform
