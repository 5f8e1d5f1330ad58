#pragma once
// Report engine, expressions and script: FormatOptions, ValueFormatter.

#include "platform/report/template/TemplateObject.h"
#include "platform/runtime/Export.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace report {

/// The process's formats the engine prints values with.
struct FormatOptions {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QChar decimalSeparator = QLatin1Char('.');
};

/// Formats a date-time with a pattern of the template's kind: d dd ddd dddd, m mm mmm mmmm (minutes
/// right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, am/pm and a/p (12-hour clock, written in
/// the pattern's letter case), '/' and ':' separators and quoted literals. Letters ignore case.
WX_EXPORT QString formatDateTime(const QString& pattern, const QDateTime& value);

/// Turns field and variable values into the text a memo prints: numbers without needless decimals,
/// dates in the short date format, date-times by the memo's display format, null as empty text.
class WX_EXPORT ValueFormatter {
public:
    explicit ValueFormatter(FormatOptions options = {});
    QString format(const QVariant& value, const DisplayFormat& display = {}) const;
    const FormatOptions& options() const noexcept { return options_; }

private:
    QString formatNumber(double value) const;

    FormatOptions options_;
};

} // namespace report
