/*
 * Resolves a field name to a column once, through the aliases, and remembers the answer under the
 * spelling asked, a miss (-1) included.
 */
#include "platform/report/data/DataSource.h"

#include "platform/runtime/Errors.h"

namespace report {

DataSource::DataSource(QString name)
    : name_(std::move(name)) {}

DataSource::~DataSource() = default;

void DataSource::setAlias(const QString& alias, const QString& field) {
    aliases_.insert(alias.toLower(), field);
    // A remembered name may now lead to another column.
    resolved_.clear();
}

QVariant DataSource::value(const QString& field) const {
    auto found = resolved_.constFind(field);
    if (found == resolved_.cend())
        found = resolved_.insert(field, fieldIndex(aliases_.value(field.toLower(), field)));
    const int index = *found;
    // Checked before eof(), so an unknown field throws even past the last row.
    if (index < 0)
        throw platform::Error(QStringLiteral("El conjunto de datos no tiene el campo \"%1\"").arg(field),
                              name_);
    return eof() ? QVariant() : valueAt(index);
}

} // namespace report
