/*
 * Moves one column's values between the data set's row, typed C++ values and text. A field keeps
 * no value of its own: reads and writes go through the data set's readField and writeField, and
 * the typed readers then turn the variant they receive into a plain type, with null giving zero or
 * empty. Text meant for a non-text field passes through convert, which throws ConversionError when
 * it does not fit the type, while textOf goes the other way for display. The constructor and
 * destructor keep the data set's field list in step with the object's lifetime.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FormatSettings.h"

#include <QByteArray>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Goes by the variant's stored type, so text made of digits is not numeric here and callers parse
// it instead. Bool counts, so true reads as 1.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QString rangeMessage(const QString& text, const QString& field, qint64 low, qint64 high) {
    return QStringLiteral("'%1' no es un valor válido para el campo '%2'. El rango permitido es de %3 a %4")
        .arg(text, field)
        .arg(low)
        .arg(high);
}

// What a clerk reads for letters typed where a number goes, with what to type instead.
QString notANumberMessage(const QString& text, const QString& label, bool decimals) {
    // All three texts go in through one arg call, which replaces in a single pass: a "%2" typed by
    // the clerk stays as typed.
    return QStringLiteral("«%1» debe ser un número y «%2» no lo es: escriba solo cifras%3.")
        .arg(label, text.trimmed(), decimals ? QStringLiteral(", con coma para los decimales") : QString());
}

} // namespace

Field::Field(DataSet* dataSet, const QString& fieldName, FieldType type, int size, FieldKind kind)
    : QObject(dataSet)
    , dataSet_(dataSet)
    , fieldName_(fieldName)
    , type_(type)
    , size_(size)
    , kind_(kind) {
    // The place in this list is what index() returns, so creation order sets it. The pointer is
    // used unchecked and must not be null.
    dataSet_->fields_.append(this);
}

// As a QObject child, a field can be deleted by the base destructor of its data set, when the
// fields_ member is already gone. detachFromDataSet clears the pointer beforehand so that the list
// is not touched then.
Field::~Field() {
    if (dataSet_)
        dataSet_->fields_.removeOne(this);
}

int Field::index() const {
    // The cast only lets a const field be compared with the list's pointers; a field not in the
    // list gives -1.
    return int(dataSet_->fields_.indexOf(const_cast<Field*>(this)));
}

void Field::setLookup(const QString& keyFields, DataSet* lookupDataSet, const QString& lookupKeyFields,
                      const QString& lookupResultField) {
    keyFields_ = keyFields;
    lookupDataSet_ = lookupDataSet;
    lookupKeyFields_ = lookupKeyFields;
    lookupResultField_ = lookupResultField;
}

QVariant Field::value() const {
    return dataSet_->readField(this);
}

void Field::setValue(const QVariant& value) {
    dataSet_->writeField(this, value);
}

int Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return int(std::llround(v.toDouble()));
    if (isNumeric(v))
        return v.toInt();
    // Trimming keeps the right-hand padding of fixed-width text away from the number parser.
    return strToInt(v.toString().trimmed());
}

double Field::asFloat() const {
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (isNumeric(v))
        return v.toDouble();
    return strToFloat(v.toString().trimmed());
}

QString Field::asString() const {
    return textOf(value());
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // A bare date becomes the first moment of that day in local time.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return strToDateTime(v.toString());
}

void Field::setAsString(const QString& text) {
    // Text fields leave before the blank test, so an empty text is passed on as text and not as
    // null.
    if (isTextual()) {
        setValue(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        setValue(QVariant());
        return;
    }
    // A failed conversion throws before setValue is called, so the record keeps its old value.
    setValue(convert(text));
}

// A size of 0 or less means no limit. Length counts UTF-16 units: with size 5, five units pass and
// six throw. It takes the converted value because a number written to a text field has a text
// length only after convert.
void Field::requireFits(const QVariant& converted) const {
    if (size_ <= 0 || !isTextual() || converted.typeId() != QMetaType::QString)
        return;
    if (const qsizetype length = converted.toString().size(); length > size_)
        throw ConversionError(
            QStringLiteral("El texto de «%1» tiene %2 caracteres y el campo admite como máximo %3")
                .arg(displayLabel())
                .arg(length)
                .arg(size_),
            fieldName_);
}

// Picks the rule by the field's type first and then by the variant's own type. Null stays null for
// every field type.
QVariant Field::convert(const QVariant& value) const {
    if (value.isNull() || !value.isValid())
        return {};
    const bool text = value.typeId() == QMetaType::QString;
    switch (type_) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        qint64 n = 0;
        if (text) {
            int typed = 0;
            if (!tryStrToInt(value.toString().trimmed(), typed))
                throw ConversionError(notANumberMessage(value.toString(), displayLabel(), false), fieldName_);
            n = typed;
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            n = std::llround(value.toDouble());
        } else if (isNumeric(value)) {
            n = value.toLongLong();
        } else {
            throw ConversionError(QStringLiteral("'%1' no es un valor entero válido").arg(value.toString()),
                                  fieldName_);
        }
        // The value is held in 64 bits until it has been checked, so a too large number is refused
        // instead of wrapping. 40000 throws for a SmallInt field and passes for an Integer one;
        // both types come back as int.
        const qint64 low = type_ == FieldType::SmallInt ? -32768 : std::numeric_limits<qint32>::min();
        const qint64 high = type_ == FieldType::SmallInt ? 32767 : std::numeric_limits<qint32>::max();
        if (n < low || n > high)
            throw ConversionError(rangeMessage(QString::number(n), fieldName_, low, high), fieldName_);
        return QVariant(int(n));
    }
    case FieldType::Float:
        if (double typed = 0; text) {
            if (!tryStrToFloat(value.toString().trimmed(), typed))
                throw ConversionError(notANumberMessage(value.toString(), displayLabel(), true), fieldName_);
            return QVariant(typed);
        }
        if (isNumeric(value))
            return QVariant(value.toDouble());
        throw ConversionError(
            QStringLiteral("'%1' no es un valor de punto flotante válido").arg(value.toString()), fieldName_);
    case FieldType::String:
    case FieldType::FixedChar: {
        QString s;
        // Doubles and date-times use the same formatters as textOf, so a converted value reads as
        // it would on screen.
        if (value.typeId() == QMetaType::Double)
            s = floatToStr(value.toDouble());
        else if (value.typeId() == QMetaType::QDateTime)
            s = dateTimeToStr(value.toDateTime());
        else
            s = value.toString();
        // The length is not checked here; requireFits does that as a separate step.
        return QVariant(s);
    }
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        if (text) {
            // Values read from a database come in ISO form; typed values in the workstation's format.
            const QDateTime iso = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
            // ISO is tried first: 2024-03-05 is accepted here, while 05/03/2024 is not ISO and
            // goes on to strToDateTime.
            if (iso.isValid())
                return QVariant(iso);
            return QVariant(strToDateTime(value.toString()));
        }
        throw ConversionError(QStringLiteral("'%1' no es una fecha válida").arg(value.toString()),
                              fieldName_);
    case FieldType::Blob:
        return QVariant(value.toByteArray());
    }
    return value;
}

// A value whose own type does not suit the field falls back to the variant's plain text instead of
// raising an error.
QString Field::textOf(const QVariant& value) const {
    if (value.isNull() || !value.isValid())
        return {};
    switch (type_) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        if (value.typeId() == QMetaType::Double)
            return QString::number(std::llround(value.toDouble()));
        return isNumeric(value) ? QString::number(value.toLongLong()) : value.toString();
    case FieldType::Float:
        return isNumeric(value) ? floatToStr(value.toDouble()) : value.toString();
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return dateTimeToStr(value.toDateTime());
        if (value.typeId() == QMetaType::QDate)
            return dateTimeToStr(value.toDate().startOfDay());
        return value.toString();
    case FieldType::Blob:
        // Content is replaced by a fixed marker; an empty blob shows as empty text, like null.
        return value.toByteArray().isEmpty() ? QString() : QStringLiteral("(BLOB)");
    case FieldType::String:
    case FieldType::FixedChar:
        if (value.typeId() == QMetaType::Double)
            return floatToStr(value.toDouble());
        return value.toString();
    }
    return value.toString();
}

} // namespace platform
