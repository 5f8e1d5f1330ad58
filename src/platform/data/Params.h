#pragma once
// Platform data-set layer: Params.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"

#include <QString>

namespace platform {

/// The parameters of a command text, one per placeholder in order of appearance (the SQL layer reads
/// the text and names them). Set by name or by position, with a type.
class WX_EXPORT Params {
public:
    /// Replaces the list with one parameter per name; values of names that stay are kept.
    void takeNames(const QStringList& names);

    int count() const { return int(list_.size()); }
    bool isEmpty() const { return list_.isEmpty(); }
    Param& operator[](int index);
    const Param& operator[](int index) const;
    /// Raises DatabaseError when there is no parameter of that name (letter case ignored).
    Param& paramByName(const QString& name);
    Param* findParam(const QString& name);
    /// Adds a parameter declared by a form.
    Param& add(const QString& name, FieldType type);
    void clear() { list_.clear(); }
    const ParamList& list() const { return list_; }

    static void setAsSmallInt(Param& p, int v);
    static void setAsInteger(Param& p, int v);
    static void setAsFloat(Param& p, double v);
    static void setAsString(Param& p, const QString& v);
    static void setAsDateTime(Param& p, const QDateTime& v);

private:
    ParamList list_;
};

} // namespace platform
