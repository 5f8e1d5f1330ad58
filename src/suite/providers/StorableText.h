#pragma once
// Suite provider level: StorableText.

#include "platform/data/DataPacket.h"

#include <QString>

/// Texts that both engines store and read back alike. PostgreSQL cannot store a NUL character in a
/// text column, and a lone surrogate (half of a UTF-16 pair) becomes another character on one engine
/// and "?" on the other: a save carrying either is refused before anything reaches the server.
namespace storable_text {

/// What is wrong with a text for storing, in Spanish; empty when it may be stored.
QString problem(const QString& text);

/// Raises platform::DatabaseError naming the first column of `delta` whose new text may not be stored
/// (`where`: the provider). Nothing has been sent then.
void check(const platform::Delta& delta, const QString& where);

} // namespace storable_text
