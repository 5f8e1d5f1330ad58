#pragma once
// Suite provider level: StorableText.

#include "platform/data/DataPacket.h"

#include <QString>
#include <functional>

/// Texts that both engines store and read back alike. PostgreSQL cannot store a NUL character in a
/// text column, and a lone surrogate (half of a UTF-16 pair) becomes another character on one engine
/// and "?" on the other: a save carrying either is refused before anything reaches the server.
namespace storable_text {

/// What is wrong with a text for storing, in Spanish; empty when it may be stored.
QString problem(const QString& text);

/// What a person calls a column; without one, the column's name.
using ColumnLabel = std::function<QString(const QString& column)>;

/// Raises platform::DatabaseError naming (by `label`) the first column of `delta` whose new text may
/// not be stored (`where`: the provider). Nothing has been sent then.
void check(const platform::Delta& delta, const QString& where, const ColumnLabel& label = {});

} // namespace storable_text
