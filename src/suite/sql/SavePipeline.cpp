#include "suite/sql/SavePipeline.h"

#include "suite/sql/SqlTokens.h"

size_t SavePipeline::add(PgStatement statement, Refused refused) {
    statements_.push_back(std::move(statement));
    refused_.push_back(std::move(refused));
    return statements_.size() - 1;
}

void SavePipeline::refused(size_t at, const QSqlError& error) const {
    if (at < refused_.size() && refused_[at])
        refused_[at](error);
}

bool SavePipeline::isCheckRefusal(const QSqlError& error) {
    return error.nativeErrorCode() == QLatin1String("22012");
}

// A division by the count: the server cannot fold it ahead, and no statement of a save divides otherwise.
PgStatement SavePipeline::requireSome(const PgStatement& countQuery) {
    return {QStringLiteral("SELECT 1 / (%1)").arg(countQuery.text), countQuery.values};
}

PgStatement SavePipeline::requireNone(const PgStatement& countQuery) {
    return {QStringLiteral("SELECT 1 / (CASE WHEN (%1) > 0 THEN 0 ELSE 1 END)").arg(countQuery.text),
            countQuery.values};
}

PgStatement SavePipeline::requireTouched(const PgStatement& statement) {
    // A write, or a query that gives a row for each row it wrote (a delete through the site's function).
    const QString form = sqlFirstWord(sqlTokens(statement.text)) == u"SELECT"
                             ? QStringLiteral("SELECT 1 / COUNT(*) FROM (%1) AS W")
                             : QStringLiteral("WITH W AS (%1 RETURNING 1) SELECT 1 / COUNT(*) FROM W");
    return {form.arg(statement.text), statement.values};
}

PgStatement SavePipeline::withMarks(const QString& text, const QVector<QVariant>& values) {
    return {sqlNumberMarks(sqlTokens(text), [](int mark) { return QStringLiteral("$%1").arg(mark); }),
            values};
}
