#include "suite/sql/SqlCommand.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/FieldValue.h"
#include "suite/sql/SqlDialect.h"

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past a quoted run that starts at `i` and ends with `quote` (a doubled quote stays inside).
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote) {
    for (++i; i < s.size(); ++i) {
        if (s.at(i) != quote)
            continue;
        if (i + 1 < s.size() && s.at(i + 1) == quote)
            ++i;
        else
            return i + 1;
    }
    return s.size();
}

qsizetype skipComment(const QString& s, qsizetype i) {
    if (s.at(i) == QLatin1Char('-')) {
        const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? s.size() : end + 1;
    }
    const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
    return end < 0 ? s.size() : end + 2;
}

bool startsComment(const QString& s, qsizetype i) {
    return i + 1 < s.size() && ((s.at(i) == QLatin1Char('-') && s.at(i + 1) == QLatin1Char('-')) ||
                                (s.at(i) == QLatin1Char('/') && s.at(i + 1) == QLatin1Char('*')));
}

} // namespace

SqlCommand::SqlCommand(const QString& text) {
    QString piece;
    bool ended = false; // a semicolon closed a statement
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        qsizetype next = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            next = skipQuoted(text, i, c);
        } else if (startsComment(text, i)) {
            next = skipComment(text, i);
        } else if (c == QLatin1Char(':') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char(':')) {
            next = i + 2;
        } else if (c == QLatin1Char(':') && i + 1 < text.size() && isNameStart(text.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < text.size() && isNamePart(text.at(end)))
                ++end;
            const QString name = text.mid(i + 1, end - i - 1);
            qsizetype index = -1;
            for (qsizetype k = 0; k < names_.size() && index < 0; ++k)
                if (names_.at(k).compare(name, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                index = names_.size();
                names_ << name;
            }
            pieces_ << piece;
            piece.clear();
            occurrences_ << int(index);
            several_ = several_ || ended;
            i = end;
            continue;
        } else if (c == QLatin1Char(';')) {
            ended = true;
        }
        if (ended && c != QLatin1Char(';') && !c.isSpace() && !startsComment(text, i))
            several_ = true;
        piece += text.mid(i, next - i);
        i = next;
    }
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
        if (!found && k < params.size() && params.at(k).name.isEmpty())
            found = &params.at(k);
        if (!found)
            throw platform::DatabaseError(QStringLiteral("Falta el valor del parámetro :") + names_.at(k));
        byName << toFieldValue(found->value, found->type);
    }
    if (dialect.isPostgres())
        return byName;
    QVector<QVariant> perOccurrence;
    for (int index : occurrences_)
        perOccurrence << byName.at(index);
    return perOccurrence;
}
