#pragma once
// Suite SQL layer: SqlTextChecks.

#include "platform/runtime/Export.h"

#include <QString>
#include <QStringList>

// Small checks on SQL text that the suite's components and the module share. Two "WHERE" checks on
// purpose: the value list's opener follows its own documented rule, the query-by-example button needs
// the word itself.

/// Whether a name may stand in SQL as an identifier: letters, digits and underscores, not starting
/// with a digit. Names checked by it never carry a quote, a blank or a second statement.
WX_EXPORT bool isSqlIdentifier(const QString& name);

/// True when the text holds the word WHERE, in any case, outside literals, quoted names and comments;
/// "NOWHERE" is no WHERE.
WX_EXPORT bool holdsWhereWord(const QString& text);

/// True when some line, upper-cased, holds "WHERE" anywhere, also inside a longer word or a name. The
/// value list picks its never-true condition by this rule.
WX_EXPORT bool anyLineHoldsWhere(const QStringList& lines);
