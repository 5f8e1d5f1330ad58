#pragma once
// Suite SQL layer: SqlCommand.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"
#include "suite/sql/SqlTokens.h"

#include <QString>
#include <QStringList>
#include <QVector>

class SqlDialect;

/// A command text as a client sends it, read once: its ":name" placeholders (outside literals,
/// quoted names and comments; "::" casts are left alone) and whether it holds more than one statement.
class WX_EXPORT SqlCommand {
public:
    /// Comments read as the engine reads them: nested on PostgreSQL, flat on SQLite.
    explicit SqlCommand(const QString& text, SqlComments comments = SqlComments::Nested);

    /// Distinct placeholder names, in the order of their first appearance.
    const QStringList& names() const { return names_; }
    /// True when text follows a statement-ending semicolon. The engines refuse such texts too; this
    /// only lets the refusal speak plainly.
    bool hasSeveralStatements() const { return several_; }

    /// The text with each placeholder in the dialect's form.
    QString text(const SqlDialect& dialect) const;
    /// The values to bind, in the dialect's order: a parameter is matched by name (case ignored), else
    /// by its position when it has no name. A placeholder without a value raises platform::DatabaseError.
    QVector<QVariant> values(const platform::ParamList& params, const SqlDialect& dialect) const;

private:
    QStringList pieces_;       // text around the placeholders: one more than occurrences_
    QVector<int> occurrences_; // index into names_ of each placeholder, in text order
    QStringList names_;
    bool several_ = false;
};
