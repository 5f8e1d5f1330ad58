/*
 * Constructs the object under its parent and adds nothing more.
 */
#include "suite/TWDatasetLog.h"

TWDatasetLog::TWDatasetLog(QObject* parent)
    : QObject(parent) {}

TWDatasetLog::~TWDatasetLog() = default;
