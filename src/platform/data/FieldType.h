#pragma once
// Platform data-set layer: FieldType, FieldKind.

namespace platform {

/// Types of a data-set field, as the client sees them.
enum class FieldType {
    SmallInt,  // 16-bit integer
    Integer,   // 32-bit integer
    Float,     // double
    String,    // text of a maximum width
    FixedChar, // fixed-width text, padded on the right
    DateTime,
    Blob,
};

enum class FieldKind { Data, Lookup, Calculated };

} // namespace platform
