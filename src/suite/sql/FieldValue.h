#pragma once
// Suite SQL layer: FieldValue.

#include "platform/data/FieldType.h"
#include "platform/runtime/Export.h"

#include <QVariant>

/// The one form in which a value of each client type travels between providers and data sets: int for
/// both integer types, double, QString, QDateTime (local time) and QByteArray; a null keeps its type.
WX_EXPORT QVariant toFieldValue(const QVariant& value, platform::FieldType type);

/// A date-time from the text forms the engines store ("2024-03-15 09:30:00", "2024-03-15T09:30:00.000",
/// with or without an offset), in local time; an invalid QDateTime when the text is none of them.
WX_EXPORT QDateTime dateTimeFromText(const QString& text);
