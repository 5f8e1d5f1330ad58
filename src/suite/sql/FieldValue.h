#pragma once
// Suite SQL layer: FieldValue.

#include "platform/data/FieldType.h"
#include "platform/runtime/Export.h"

#include <QVariant>

/// The one form in which a value of each client type travels between providers and data sets: int for
/// both integer types, double, QString, QDateTime (local time) and QByteArray; a null keeps its type.
WX_EXPORT QVariant toFieldValue(const QVariant& value, platform::FieldType type);
/// The same, taking the value over when it already has its form (a read's values, one by one).
WX_EXPORT QVariant toFieldValue(QVariant&& value, platform::FieldType type);

/// A date-time from the text forms the engines store ("2024-03-15 09:30:00", "2024-03-15T09:30:00.000",
/// with or without an offset), in local time; an invalid QDateTime when the text is none of them. A
/// reading without an offset that the local zone skips (a daylight-saving gap) is kept as it reads, in UTC.
WX_EXPORT QDateTime dateTimeFromText(const QString& text);

/// The clock reading a zone-less column stores for `value` ("2024-03-15T09:30:00.000"), as both engines
/// take it; a null text for an invalid date-time.
WX_EXPORT QString storedDateTimeText(const QDateTime& value);

/// `value` as it is bound to a statement: a date-time as its stored reading, so that a stamp is compared
/// as it was read and never goes through a local-time conversion; anything else as it is.
WX_EXPORT QVariant boundValue(const QVariant& value);
