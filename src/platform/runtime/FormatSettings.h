#pragma once
// Platform runtime: FormatSettings.

#include "platform/runtime/Export.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform {

/// The process's date and number formats. Formats use Qt's letters (d, M, y, h, m, s); a "/" in the
/// date format and a ":" in the time format stand for the separators below.
struct WX_EXPORT FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longTimeFormat = QStringLiteral("hh:mm:ss");
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    /// A two-digit year lands in the hundred years that start this many years before the current one.
    int twoDigitYearCenturyWindow = 50;
};

/// The process-wide settings that the conversions below read; change them in place.
WX_EXPORT FormatSettings& formatSettings();

/// Optional sign, then decimal digits or "$"/"0x" and hexadecimal digits; leading blanks are skipped,
/// nothing may follow. Raises ConversionError "'text' no es un valor entero válido".
WX_EXPORT int strToInt(const QString& text);
WX_EXPORT bool tryStrToInt(const QString& text, int& value);

/// Day, month and year in the order of the short date format, split by the date separator; one or two
/// digits for day and month, two or four for the year.
WX_EXPORT bool tryStrToDate(const QString& text, QDate& value);
/// As tryStrToDate; raises ConversionError "'text' no es una fecha válida".
WX_EXPORT QDate strToDate(const QString& text);
/// A date, optionally followed by blanks and a time "h:mm[:ss[.zzz]]"; raises ConversionError
/// "'text' no es una fecha y hora válida".
WX_EXPORT QDateTime strToDateTime(const QString& text);

/// Raises ConversionError "'text' no es un valor de punto flotante válido".
WX_EXPORT double strToFloat(const QString& text);
WX_EXPORT bool tryStrToFloat(const QString& text, double& value);
/// Up to 15 significant digits with the decimal separator; a whole number shows no decimals.
WX_EXPORT QString floatToStr(double value);

/// A whole number with its digits grouped in thousands by the thousand separator ("12.345").
WX_EXPORT QString groupedInt(qint64 value);

WX_EXPORT QString dateToStr(const QDate& value);
/// The date, then the time in the long time format unless it is exactly midnight.
WX_EXPORT QString dateTimeToStr(const QDateTime& value);

} // namespace platform
