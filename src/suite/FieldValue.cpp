/*
 * Brings values to the Qt type that belongs to a field's type. toFieldValue lets nulls and
 * matching values through, treats dates itself, with dateTimeFromText for text, and leaves the
 * rest to QVariant.
 */
#include "suite/FieldValue.h"

#include <QDateTime>

using platform::FieldType;

namespace {

QMetaType metaTypeOf(FieldType type) {
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QMetaType(QMetaType::Int);
    case FieldType::Float:
        return QMetaType(QMetaType::Double);
    case FieldType::DateTime:
        return QMetaType(QMetaType::QDateTime);
    case FieldType::Blob:
        return QMetaType(QMetaType::QByteArray);
    case FieldType::String:
    case FieldType::FixedChar:
        break;
    }
    return QMetaType(QMetaType::QString);
}

} // namespace

// "2024-03-05 14:30:00+01" becomes "2024-03-05T14:30:00+01:00". The length test keeps a bare
// "2024-03-05" out of the offset step, as its third character from the end is also a '-'.
QDateTime dateTimeFromText(const QString& text) {
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    // PostgreSQL writes an offset as "+01" where ISO wants "+01:00".
    if (iso.size() > 19 &&
        (iso.at(iso.size() - 3) == QLatin1Char('+') || iso.at(iso.size() - 3) == QLatin1Char('-')))
        iso += QStringLiteral(":00");
    QDateTime result = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!result.isValid())
        result = QDateTime::fromString(iso, Qt::ISODate);
    if (result.isValid() && result.timeSpec() != Qt::LocalTime)
        result = result.toLocalTime();
    return result;
}

QVariant toFieldValue(const QVariant& value, FieldType type) {
    const QMetaType target = metaTypeOf(type);
    // A null stays null but takes the field's type.
    if (value.isNull())
        return QVariant(target);
    if (value.metaType() == target)
        return value;
    if (type == FieldType::DateTime && value.metaType().id() == QMetaType::QString)
        return dateTimeFromText(value.toString());
    if (type == FieldType::DateTime && value.metaType().id() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    QVariant converted = value;
    // A failed convert() clears its variant, hence the copy: the caller then gets the original
    // value, still in its own type.
    return converted.convert(target) ? converted : value;
}
