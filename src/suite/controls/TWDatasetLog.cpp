/*
 * Constructs a parented QObject with no state of its own.
 */
#include "suite/controls/TWDatasetLog.h"

TWDatasetLog::TWDatasetLog(QObject* parent)
    : QObject(parent) {}

TWDatasetLog::~TWDatasetLog() = default;
