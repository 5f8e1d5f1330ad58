#pragma once

#include <QString>

/// Writes the chain report of the loaded module's company to `path` (.pdf or .xlsx) through the
/// module's report module, found by name among the application's objects. Throws std::runtime_error
/// with the module's message when the report cannot be written.
void writeChainReport(const QString& path);
