/*
 * Scans the new texts of a delta, row by row and column by column, and stops with an error at the
 * first one that problem() objects to.
 */
#include "suite/providers/StorableText.h"

#include "platform/runtime/Errors.h"

namespace storable_text {

QString problem(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull())
            return QStringLiteral("contiene un carácter nulo");
        // A whole pair is two units, and both are stepped over: in "A" followed by an emoji, i
        // goes from 1 to 3. A half on its own falls through to the next test.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("contiene un carácter no válido (medio par sustituto UTF-16)");
    }
    return {};
}

void check(const platform::Delta& delta, const QString& where, const ColumnLabel& label) {
    for (const platform::RowUpdate& row : delta.rows) {
        if (row.kind == platform::RowUpdate::Kind::Delete)
            continue;
        for (qsizetype c = 0; c < delta.columns.size() && c < row.current.size(); ++c) {
            const QVariant& value = row.current[c];
            // Numbers and other values not held as a QString pass unchecked.
            if (value.typeId() != QMetaType::QString)
                continue;
            if (const QString why = problem(value.toString()); !why.isEmpty())
                throw platform::DatabaseError(
                    QStringLiteral(
                        "El campo «%1» %2, que la base de datos no puede guardar. Corríjalo; no se "
                        "guardó ningún cambio.")
                        .arg(label ? label(delta.columns[c].name) : delta.columns[c].name, why),
                    where);
        }
    }
}

} // namespace storable_text
