#pragma once
// Suite SQL layer: SqlSelectList.

#include "platform/runtime/Export.h"

#include <QHash>
#include <QString>

/// What the select list of a query yields: for each output column that a condition can name, the
/// expression to write in a WHERE clause. "A.COD_EMPL" in a join is reachable in WHERE only with its
/// qualifier, and an alias only by its expression. Reads the first top-level SELECT ... FROM.
class WX_EXPORT SqlSelectList {
public:
    /// Output names, upper-cased, mapped to their expressions; empty for "*" items and texts it
    /// cannot read.
    static QHash<QString, QString> columnSources(const QString& query);
};
