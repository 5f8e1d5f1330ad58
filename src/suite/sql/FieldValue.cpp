#include "suite/sql/FieldValue.h"

#include <QDateTime>
#include <limits>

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

// "yyyy-MM-dd hh:mm:ss[.f...]" (either separator, up to six fraction digits: PostgreSQL drops trailing
// zeros), as both engines write a timestamp without a zone; read by hand because it is the common case
// and QDateTime::fromString is slow on large results.
QDateTime plainTimestamp(const QString& t) {
    const qsizetype n = t.size();
    if (n != 19 && (n < 21 || n > 26))
        return {};
    auto digits = [&](qsizetype from, qsizetype count, int& out) {
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = t.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h, mi, s, fraction = 0, ms = 0;
    if (t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-') ||
        (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T')) || t.at(13) != QLatin1Char(':') ||
        t.at(16) != QLatin1Char(':') || (n > 19 && t.at(19) != QLatin1Char('.')))
        return {};
    if (!digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) || !digits(11, 2, h) ||
        !digits(14, 2, mi) || !digits(17, 2, s) || (n > 19 && !digits(20, n - 20, fraction)))
        return {};
    if (n > 19) { // the fraction's first three digits, as milliseconds
        ms = fraction;
        for (qsizetype i = n - 20; i < 3; ++i)
            ms *= 10;
        for (qsizetype i = 3; i < n - 20; ++i)
            ms /= 10;
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    // Another workstation's zone may have a reading that this one skips; it stays as stored.
    QDateTime local(date, time);
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

} // namespace

QDateTime dateTimeFromText(const QString& text) {
    if (QDateTime quick = plainTimestamp(text); quick.isValid())
        return quick;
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

QString storedDateTimeText(const QDateTime& value) {
    if (!value.isValid())
        return {};
    // Local and kept readings are written as they read; one with an offset as this workstation's.
    const QDateTime reading =
        value.timeSpec() == Qt::LocalTime || value.timeSpec() == Qt::UTC ? value : value.toLocalTime();
    return reading.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QVariant boundValue(const QVariant& value) {
    if (value.metaType().id() != QMetaType::QDateTime)
        return value;
    return storedDateTimeText(value.toDateTime());
}

QVariant toFieldValue(const QVariant& value, FieldType type) {
    const QMetaType target = metaTypeOf(type);
    if (value.isNull())
        return QVariant(target);
    if (value.metaType() == target)
        return value;
    if (type == FieldType::DateTime && value.metaType().id() == QMetaType::QString)
        return dateTimeFromText(value.toString());
    if (type == FieldType::DateTime && value.metaType().id() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    // SQLite gives every integer as a 64-bit one: the common case of a large read, done without
    // QVariant's conversion table (which gives the same int).
    if (target.id() == QMetaType::Int && value.metaType().id() == QMetaType::LongLong) {
        const qlonglong n = value.toLongLong();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return QVariant(int(n));
    }
    QVariant converted = value;
    return converted.convert(target) ? converted : value;
}

QVariant toFieldValue(QVariant&& value, FieldType type) {
    if (!value.isNull() && value.metaType() == metaTypeOf(type))
        return std::move(value);
    return toFieldValue(std::as_const(value), type);
}
