/*
 * Keeps an ordered list of named, typed values, reached by position or by name with case ignored.
 * The list can be rebuilt for new names without losing values already set, and the typed setters
 * change type and value together.
 */
#include "platform/data/Params.h"

#include "platform/runtime/Errors.h"

namespace platform {

// A name already known keeps its old entry, including type, value and spelling; a new one starts
// as String with a null value. A name given twice gets two entries.
void Params::takeNames(const QStringList& names) {
    const ParamList old = list_;
    list_.clear();
    for (const QString& name : names) {
        Param p{name, FieldType::String, {}};
        for (const Param& o : old)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0) {
                p = o;
                break;
            }
        list_.append(p);
    }
}

Param& Params::operator[](int index) {
    if (index < 0 || index >= list_.size())
        throw DatabaseError(QStringLiteral("Índice de parámetro fuera de rango: %1").arg(index));
    return list_[index];
}

const Param& Params::operator[](int index) const {
    return const_cast<Params&>(*this)[index];
}

// The first match wins. The pointer leads into the list, so do not keep it across add or
// takeNames.
Param* Params::findParam(const QString& name) {
    for (Param& p : list_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Params::paramByName(const QString& name) {
    if (Param* p = findParam(name))
        return *p;
    throw DatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
}

Param& Params::add(const QString& name, FieldType type) {
    list_.append(Param{name, type, {}});
    return list_.last();
}

void Params::setAsSmallInt(Param& p, int v) {
    p.type = FieldType::SmallInt;
    p.value = v;
}

void Params::setAsInteger(Param& p, int v) {
    p.type = FieldType::Integer;
    p.value = v;
}

void Params::setAsFloat(Param& p, double v) {
    p.type = FieldType::Float;
    p.value = v;
}

void Params::setAsString(Param& p, const QString& v) {
    p.type = FieldType::String;
    p.value = v;
}

void Params::setAsDateTime(Param& p, const QDateTime& v) {
    p.type = FieldType::DateTime;
    p.value = v;
}

} // namespace platform
