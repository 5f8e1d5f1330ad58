/*
 * Checks the type name of the driver's handle before reading its storage as a pointer, so each
 * name given must denote a pointer type.
 */
#include "suite/sql/NativeHandle.h"

#include <QSqlDriver>
#include <QVariant>

void* nativeHandle(const QSqlDatabase& db, std::initializer_list<const char*> typeNames) {
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid())
        return nullptr;
    for (const char* name : typeNames)
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<void* const*>(handle.constData());
    return nullptr;
}
