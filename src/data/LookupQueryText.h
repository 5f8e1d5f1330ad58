#pragma once
// Chain data module: LookupQueryText.

#include <QString>
#include <QStringList>

/// The text of a one-value lookup and the date texts that its ":ParamN" placeholders stand for, in
/// order (the first is :Param1, bound at position 0).
struct LookupQueryText {
    QString text;
    QStringList dates;

    /// Most date literals one lookup may turn into parameters.
    static constexpr int kMaxDates = 20;

    /// Whether `text` names COD_EMPR (case-sensitive) outside its single-quoted literals; an
    /// unclosed literal runs to the end of the text.
    static bool namesCompanyColumn(const QString& text);

    /// Builds the text from a select list, a table and conditions paired by position, restricted to
    /// `company` unless the text already names COD_EMPR outside its quoted literals. A quoted literal whose
    /// inner text is a date in the process's short date format becomes a placeholder, except on the columns
    /// named in `textColumns`, whose literals always stay text. Nothing is trimmed from what is appended.
    /// Raises platform::DatabaseError for fewer values than columns, an empty or blank value, or more
    /// than kMaxDates date literals.
    static LookupQueryText build(const QString& campos, const QString& tabla, const QStringList& columnas,
                                 const QStringList& valores, int company,
                                 const QStringList& textColumns = {});
};
