/*
 * Turns values into the text that gets printed. A null value gives empty text, a date or time with
 * a date-time display format follows that pattern, and the rest is chosen by the value's type
 * using the process's options. Patterns are written by a helper that reads them once from left to
 * right and remembers whether an hour was the last field, because that decides whether "m" means
 * minutes or month.
 */
#include "platform/report/script/ValueFormatter.h"

#include <QLocale>
#include <cmath>

namespace report {

namespace {

// How many times the character at `position` repeats, ignoring case.
qsizetype runLength(const QString& pattern, qsizetype position) {
    qsizetype end = position;
    // Compares with the first character of the run, so "MMm" counts as one run of 3.
    while (end < pattern.size() && pattern[end].toLower() == pattern[position].toLower())
        ++end;
    return end - position;
}

bool startsWithAt(const QString& pattern, qsizetype position, const char* word) {
    // Near the end of the pattern the slice is shorter than the word, so the comparison fails
    // without reading past the end.
    return pattern.mid(position, qsizetype(qstrlen(word)))
               .compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

class DateTimeWriter {
public:
    // The 12-hour marker is looked for in advance, because in "hh:mm am/pm" the hour is written
    // before the marker is reached.
    DateTimeWriter(const QString& pattern, const QDateTime& value)
        : pattern_(pattern)
        , value_(value)
        , twelveHour_(pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                      pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive)) {}

    QString run() {
        while (position_ < pattern_.size())
            step();
        return out_;
    }

private:
    static QString padded(int number, int width) {
        return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
    }

    // Writing a field clears the hour context unless the field is an hour, so in "hh:mm mm" the
    // first "mm" is minutes and the second is the month.
    void put(const QString& text, qsizetype consumed, bool hour = false) {
        out_ += text;
        position_ += consumed;
        afterHour_ = hour;
    }

    void step() {
        const QChar c = pattern_[position_];
        const QChar lower = c.toLower();
        // Quotes come first so that letters inside a literal are not taken for fields.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return literal(c);
        // Tested before the single letters, or the "m" of the marker would be read as a month. The
        // halves are cut from the pattern itself, so "AM/PM" prints AM or PM and "am/pm" prints am
        // or pm.
        if (startsWithAt(pattern_, position_, "am/pm"))
            return put(meridiem(pattern_.mid(position_, 2), pattern_.mid(position_ + 3, 2)), 5);
        if (startsWithAt(pattern_, position_, "a/p"))
            return put(meridiem(pattern_.mid(position_, 1), pattern_.mid(position_ + 2, 1)), 3);
        const qsizetype run = runLength(pattern_, position_);
        if (lower == QLatin1Char('d'))
            return day(run);
        // At 14:05 "hh:mm" prints 14:05, while in "dd/mm" the same letters give the month. Three
        // or more letters are a month name even after an hour.
        if (lower == QLatin1Char('m'))
            return afterHour_ && run <= 2 ? put(padded(value_.time().minute(), int(run)), run) : month(run);
        // For 2024, "yy" gives 24; three or more letters give 2024.
        if (lower == QLatin1Char('y'))
            return put(run <= 2 ? padded(value_.date().year() % 100, 2) : padded(value_.date().year(), 4),
                       run);
        // The width stops at two digits, but the whole run is consumed, so extra letters print
        // nothing more.
        if (lower == QLatin1Char('h'))
            return put(padded(hour(), int(std::min<qsizetype>(run, 2))), run, true);
        if (lower == QLatin1Char('n'))
            return put(padded(value_.time().minute(), int(std::min<qsizetype>(run, 2))), run);
        if (lower == QLatin1Char('s'))
            return put(padded(value_.time().second(), int(std::min<qsizetype>(run, 2))), run);
        // 7 ms prints as "7" with "z" or "zz", and as "007" from three letters on.
        if (lower == QLatin1Char('z'))
            return put(padded(value_.time().msec(), run >= 3 ? 3 : 1), run);
        // Separators and other characters keep the hour context: "hh:mm" reads minutes.
        out_ += c;
        ++position_;
    }

    void literal(QChar quote) {
        // This bypasses put(), so the hour context survives a literal: in hh'h'mm the "mm" is
        // still minutes. Without a closing quote the literal runs to the end of the pattern, and
        // the cursor lands past it, which ends the loop.
        const qsizetype end = pattern_.indexOf(quote, position_ + 1);
        const qsizetype stop = end < 0 ? pattern_.size() : end;
        out_ += pattern_.mid(position_ + 1, stop - position_ - 1);
        position_ = stop + 1;
    }

    int hour() const {
        const int h = value_.time().hour();
        if (!twelveHour_)
            return h;
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        return h % 12 == 0 ? 12 : h % 12;
    }

    QString meridiem(const QString& am, const QString& pm) const {
        return value_.time().hour() < 12 ? am : pm;
    }

    void day(qsizetype run) {
        const QDate date = value_.date();
        if (run <= 2)
            return put(padded(date.day(), int(run)), run);
        // Names come from the application's default locale: three letters give the short name,
        // more give the long one.
        const QLocale locale;
        put(locale.dayName(date.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat), run);
    }

    void month(qsizetype run) {
        const QDate date = value_.date();
        if (run <= 2)
            return put(padded(date.month(), int(run)), run);
        const QLocale locale;
        put(locale.monthName(date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat), run);
    }

    const QString& pattern_;
    const QDateTime& value_;
    bool twelveHour_;
    qsizetype position_ = 0;
    bool afterHour_ = false;
    QString out_;
};

} // namespace

QString formatDateTime(const QString& pattern, const QDateTime& value) {
    return DateTimeWriter(pattern, value).run();
}

ValueFormatter::ValueFormatter(FormatOptions options)
    : options_(std::move(options)) {}

QString ValueFormatter::formatNumber(double value) const {
    // Whole numbers print without a decimal part, so 3.0 gives "3". The bound keeps the conversion
    // well inside the range of a 64-bit integer.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qlonglong>(value));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints 0.3. Trailing zeros
    // are dropped, so 2.50 prints 2.5.
    QString text = QString::number(value, 'g', 15);
    if (options_.decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), options_.decimalSeparator);
    return text;
}

QString ValueFormatter::format(const QVariant& value, const DisplayFormat& display) const {
    if (value.isNull() || !value.isValid())
        return {};
    const int type = value.typeId();
    const bool temporal =
        type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime;
    // The display format applies to dates and times alone; a number or text in such a memo falls
    // through to the switch below.
    if (temporal && display.kind == DisplayFormat::Kind::DateTime) {
        // A bare time is given a fixed date because the writer needs a full date-time; that date
        // shows only if the pattern has date letters.
        const QDateTime moment =
            type == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), value.toTime()) : value.toDateTime();
        return formatDateTime(display.format, moment);
    }
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return formatDateTime(options_.shortDateFormat, value.toDateTime());
    case QMetaType::QTime:
        return formatDateTime(options_.longTimeFormat, QDateTime(QDate(2000, 1, 1), value.toTime()));
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        QString text = formatDateTime(options_.shortDateFormat, moment);
        // Midnight counts as having no time: with the default formats, 5 March 2024 at 00:00
        // prints 05/03/2024 and at 08:30 prints 05/03/2024 08:30:00.
        if (moment.time() != QTime(0, 0))
            text += QLatin1Char(' ') + formatDateTime(options_.longTimeFormat, moment);
        return text;
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

} // namespace report
