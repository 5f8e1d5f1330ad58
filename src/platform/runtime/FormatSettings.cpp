/*
 * Converts integers, floats, dates and times to and from text by the separators and patterns in
 * one process-wide settings object. Parsing is strict: each parser must consume its whole text,
 * apart from the blanks it skips, or it fails. The try functions report failure through their
 * result, and the throwing ones raise ConversionError quoting the original text. Settings are read
 * at each call, so a change affects the next conversion.
 */
#include "platform/runtime/FormatSettings.h"

#include "platform/runtime/Errors.h"

#include <QTime>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

// Accepts ASCII digits only, unlike QChar::isDigit, so subtracting u'0' gives 0 to 9.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c) {
    if (isDigit(c))
        return c.unicode() - u'0';
    const char16_t lower = c.toLower().unicode();
    return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

// Reads digits of `base` from `pos` up to the end; false when there are none or another character.
bool readDigits(const QString& text, qsizetype pos, int base, std::uint64_t limit, std::uint64_t& value) {
    if (pos >= text.size())
        return false;
    value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit =
            base == 16 ? hexValue(text[pos]) : (isDigit(text[pos]) ? text[pos].unicode() - u'0' : -1);
        if (digit < 0)
            return false;
        // The limit is tested after each digit. Callers pass at most 0xFFFFFFFF, so the next
        // multiplication by 10 or 16 cannot overflow 64 bits, however long the text is.
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    return true;
}

// Length of a "$" or "0x" prefix at `pos`, 0 when there is none.
qsizetype hexPrefix(const QString& text, qsizetype pos) {
    if (pos < text.size() && text[pos] == u'$')
        return 1;
    if (pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X'))
        return 2;
    return 0;
}

bool allDigits(const QString& text) {
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return !text.isEmpty();
}

// Places a two-digit year in the hundred years that start at the threshold; other lengths pass
// unchanged. In 2025 with a window of 50 the threshold is 1975: 80 gives 1980, while 30 first
// gives 1930, which is below it, and becomes 2030.
int expandYear(int year, qsizetype digits) {
    if (digits != 2)
        return year;
    const int threshold = QDate::currentDate().year() - formatSettings().twoDigitYearCenturyWindow;
    int result = threshold / 100 * 100 + year;
    if (result < threshold)
        result += 100;
    return result;
}

// The order of day, month and year in the short date format, as a string such as "dMy".
QString dateOrder() {
    // Keeps the first appearance of each letter, so "yyyy-MM-dd" gives "yMd". A format lacking one
    // of the three falls back to day, month, year, which lets parseDate index three positions.
    QString order;
    for (QChar c : formatSettings().shortDateFormat) {
        const QChar key = c == u'y' || c == u'Y' ? u'y' : (c == u'M' || c == u'm' ? u'M' : c);
        if ((key == u'd' || key == u'M' || key == u'y') && !order.contains(key))
            order.append(key);
    }
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

bool parseDate(const QString& text, QDate& value) {
    const QStringList parts = text.split(formatSettings().dateSeparator);
    if (parts.size() != 3)
        return false;
    const QString order = dateOrder();
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        // Three-digit years are refused, and the digit count also tells expandYear whether to add
        // a century.
        const bool isYear = order[i] == u'y';
        const bool lengthOk =
            isYear ? (part.size() == 2 || part.size() == 4) : (part.size() == 1 || part.size() == 2);
        if (!lengthOk || !allDigits(part))
            return false;
        const int number = part.toInt();
        if (isYear)
            year = expandYear(number, part.size());
        else if (order[i] == u'd')
            day = number;
        else
            month = number;
    }
    // QDate rejects impossible days such as 31 February; `value` is then left holding an invalid
    // date.
    value = QDate(year, month, day);
    return value.isValid();
}

bool parseTime(const QString& text, QTime& value) {
    const QStringList parts = text.split(formatSettings().timeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    QString seconds = parts.size() == 3 ? parts[2] : QStringLiteral("0");
    QString millis = QStringLiteral("0");
    // The fraction follows a dot whatever the decimal separator is. A trailing dot leaves `millis`
    // empty, which allDigits refuses below.
    if (const qsizetype dot = seconds.indexOf(u'.'); dot >= 0) {
        millis = seconds.mid(dot + 1);
        seconds.truncate(dot);
        if (millis.size() > 3)
            return false;
    }
    for (const QString& part : {parts[0], parts[1], seconds, millis})
        if (part.size() > 3 || !allDigits(part))
            return false;
    if (parts[0].size() > 2 || parts[1].size() > 2 || seconds.size() > 2)
        return false;
    // The fraction is padded on the right, so "10:20:30.5" means 500 milliseconds, not 5. QTime
    // checks the ranges, refusing hour 24 or minute 60.
    value = QTime(parts[0].toInt(), parts[1].toInt(), seconds.toInt(), millis.leftJustified(3, u'0').toInt());
    return value.isValid();
}

QString quoted(const QString& text) {
    return u'\'' + text + u'\'';
}

// Works on a copy, so the stored format keeps its placeholder.
QString withSeparators(const QString& format, QChar placeholder, QChar separator) {
    QString result = format;
    return result.replace(placeholder, separator);
}

} // namespace

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

// Skips leading spaces but not trailing ones: " 12" converts and "12 " fails. `value` is written
// only on success.
bool tryStrToInt(const QString& text, int& value) {
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    std::uint64_t magnitude = 0;
    if (const qsizetype prefix = hexPrefix(text, pos); prefix > 0) {
        // Hexadecimal takes the full 32 bits, as the runtime's conversion does: $FFFFFFFF is -1.
        if (!readDigits(text, pos + prefix, 16, 0xFFFFFFFFu, magnitude))
            return false;
        // Negation is done unsigned, where wrapping is defined: "-$1" gives 0xFFFFFFFF, which
        // reads as -1.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    // The negative range reaches one further: 2147483648 is accepted only after a minus sign. That
    // magnitude does not fit an int, so it is negated in 64 bits below.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<int>::max());
    if (!readDigits(text, pos, 10, limit, magnitude))
        return false;
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

int strToInt(const QString& text) {
    int value = 0;
    if (!tryStrToInt(text, value))
        throw ConversionError(quoted(text) + QStringLiteral(" no es un valor entero válido"));
    return value;
}

bool tryStrToDate(const QString& text, QDate& value) {
    return parseDate(text.trimmed(), value);
}

QDate strToDate(const QString& text) {
    QDate value;
    if (!tryStrToDate(text, value))
        throw ConversionError(quoted(text) + QStringLiteral(" no es una fecha válida"));
    return value;
}

QDateTime strToDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    // Splits at the first space; trimming the rest allows several blanks before the time. Without
    // a time the result is midnight.
    const qsizetype blank = trimmed.indexOf(u' ');
    QDate date;
    QTime time(0, 0);
    const bool ok =
        blank < 0 ? parseDate(trimmed, date)
                  : parseDate(trimmed.left(blank), date) && parseTime(trimmed.mid(blank).trimmed(), time);
    if (!ok)
        throw ConversionError(quoted(text) + QStringLiteral(" no es una fecha y hora válida"));
    return QDateTime(date, time);
}

bool tryStrToFloat(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    const QChar decimal = formatSettings().decimalSeparator;
    QString plain;
    qsizetype pos = 0;
    if (pos < trimmed.size() && (trimmed[pos] == u'-' || trimmed[pos] == u'+'))
        plain.append(trimmed[pos++]);
    qsizetype digits = 0;
    for (; pos < trimmed.size() && isDigit(trimmed[pos]); ++pos, ++digits)
        plain.append(trimmed[pos]);
    if (pos < trimmed.size() && trimmed[pos] == decimal) {
        plain.append(u'.');
        for (++pos; pos < trimmed.size() && isDigit(trimmed[pos]); ++pos, ++digits)
            plain.append(trimmed[pos]);
    }
    // Digits on both sides of the separator count, so ",5" passes here and a lone separator does
    // not.
    if (digits == 0)
        return false;
    if (pos < trimmed.size() && (trimmed[pos] == u'e' || trimmed[pos] == u'E')) {
        plain.append(u'e');
        ++pos;
        if (pos < trimmed.size() && (trimmed[pos] == u'-' || trimmed[pos] == u'+'))
            plain.append(trimmed[pos++]);
        const qsizetype start = pos;
        for (; pos < trimmed.size() && isDigit(trimmed[pos]); ++pos)
            plain.append(trimmed[pos]);
        // An exponent mark needs at least one digit: "1e" and "1e+" are refused.
        if (pos == start)
            return false;
    }
    if (pos != trimmed.size())
        return false;
    bool ok = false;
    value = plain.toDouble(&ok);
    return ok && std::isfinite(value);
}

double strToFloat(const QString& text) {
    double value = 0;
    if (!tryStrToFloat(text, value))
        throw ConversionError(quoted(text) + QStringLiteral(" no es un valor de punto flotante válido"));
    return value;
}

QString groupedInt(qint64 value) {
    // Negating as unsigned also handles the smallest qint64, whose magnitude has no signed
    // counterpart.
    QString digits = QString::number(value < 0 ? -quint64(value) : quint64(value));
    // Inserting from the right keeps earlier positions valid: 1234567 is split at 4, then at 1.
    // Stopping at 0 keeps 123 from getting a leading separator.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, formatSettings().thousandSeparator);
    return value < 0 ? u'-' + digits : digits;
}

QString floatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Whole values below 1e15 print without an exponent, and the bound keeps the cast within
    // qint64. From 1e15 on, 15 significant digits give exponent form, "1E15".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    QString text = QString::number(value, 'g', 15);
    const qsizetype exponent = text.indexOf(u'e');
    if (exponent >= 0) {
        // "1.5e+20" reads "1,5E20", "1e-07" reads "1E-7".
        const int power = text.mid(exponent + 1).toInt();
        text = text.left(exponent) + u'E' + QString::number(power);
    }
    return text.replace(u'.', formatSettings().decimalSeparator);
}

QString dateToStr(const QDate& value) {
    const FormatSettings& settings = formatSettings();
    // The slash in the format is only a placeholder for the configured separator, so the output
    // uses the one parseDate splits on.
    return value.toString(withSeparators(settings.shortDateFormat, u'/', settings.dateSeparator));
}

QString dateTimeToStr(const QDateTime& value) {
    const FormatSettings& settings = formatSettings();
    const QString date = dateToStr(value.date());
    // Midnight is left out, and strToDateTime reads a date alone back as midnight.
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' +
           value.time().toString(withSeparators(settings.longTimeFormat, u':', settings.timeSeparator));
}

} // namespace platform
