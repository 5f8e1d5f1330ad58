#pragma once

#include <QString>

/// The SQLite file to open when none was given: asked for in a file dialog that offers the last one
/// opened. Empty when the person cancels.
QString chooseDatabase();
/// Remembers `file` as the last one opened, for the next chooseDatabase().
void rememberDatabase(const QString& file);
