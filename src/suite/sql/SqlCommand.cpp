/*
 * Splits a client's command once into plain text pieces and numbered placeholder occurrences, then
 * puts it together again for a given dialect. The constructor fills the pieces, the names and the
 * occurrences; text() and values() only read them. Both must be given the same dialect, since the
 * marks of one are matched by position with the values of the other.
 */
#include "suite/sql/SqlCommand.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/FieldValue.h"
#include "suite/sql/SqlDialect.h"

SqlCommand::SqlCommand(const QString& text, SqlComments comments) {
    const SqlTokens tokens = sqlTokens(text, comments);
    several_ = sqlHoldsSeveralStatements(tokens);
    QString piece;
    for (const SqlToken& t : tokens) {
        if (t.kind != SqlToken::Kind::Parameter) {
            piece += t.text;
            continue;
        }
        const QStringView name = t.text.mid(1);
        qsizetype index = -1;
        // Names match whatever their case: ":a, :b, :A" gives the names a and b and the
        // occurrences 0, 1, 0.
        for (qsizetype k = 0; k < names_.size() && index < 0; ++k)
            if (names_.at(k).compare(name, Qt::CaseInsensitive) == 0)
                index = k;
        if (index < 0) {
            index = names_.size();
            names_ << name.toString();
        }
        pieces_ << piece;
        piece.clear();
        occurrences_ << int(index);
    }
    // The tail is stored even when empty; text() relies on one piece more than there are
    // occurrences.
    pieces_ << piece;
}

QString SqlCommand::text(const SqlDialect& dialect) const {
    QString result = pieces_.first();
    for (qsizetype k = 0; k < occurrences_.size(); ++k)
        result += dialect.placeholder(occurrences_.at(k) + 1) + pieces_.at(k + 1);
    return result;
}

QVector<QVariant> SqlCommand::values(const platform::ParamList& params, const SqlDialect& dialect) const {
    QVector<QVariant> byName;
    for (qsizetype k = 0; k < names_.size(); ++k) {
        const platform::Param* found = nullptr;
        for (const platform::Param& p : params)
            if (!found && p.name.compare(names_.at(k), Qt::CaseInsensitive) == 0)
                found = &p;
        // The position counts distinct names, not occurrences.
        if (!found && k < params.size() && params.at(k).name.isEmpty())
            found = &params.at(k);
        if (!found)
            throw platform::DatabaseError(QStringLiteral("Falta el valor del parámetro :") + names_.at(k));
        byName << toFieldValue(found->value, found->type);
    }
    // A "$n" mark can repeat and share one value; each "?" needs its own.
    if (dialect.isPostgres())
        return byName;
    QVector<QVariant> perOccurrence;
    for (int index : occurrences_)
        perOccurrence << byName.at(index);
    return perOccurrence;
}
