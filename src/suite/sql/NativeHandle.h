#pragma once
// Suite SQL layer: nativeHandle.

#include <QSqlDatabase>
#include <initializer_list>

/// The engine's own connection behind an open Qt connection, when its driver gives it under one of
/// `typeNames` (the driver registers it under the native struct's name); null otherwise.
void* nativeHandle(const QSqlDatabase& db, std::initializer_list<const char*> typeNames);
