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

    /// Whether a word or quoted name of `text` holds COD_EMPR (case-sensitive): inside a quoted literal
    /// (an unclosed one runs to the end of the text) or a comment it names no column.
    static bool namesCompanyColumn(const QString& text);

    /// Builds the text from a select list, a table and conditions paired by position, restricted to
    /// `company` unless the text already names COD_EMPR (namesCompanyColumn). A quoted literal whose
    /// inner text is a date in the process's short date format becomes a placeholder, except on the columns
    /// named in `textColumns`, whose literals always stay text; a literal's doubled quote stays inside it,
    /// and an expression's unmatched quote is dropped. Nothing is trimmed from what is appended. Raises
    /// platform::DatabaseError for fewer values than columns, an empty or blank value, or more than kMaxDates
    /// date literals.
    static LookupQueryText build(const QString& campos, const QString& tabla, const QStringList& columnas,
                                 const QStringList& valores, int company,
                                 const QStringList& textColumns = {});
};
