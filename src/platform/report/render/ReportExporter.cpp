/*
 * Defines the base class's destructor out of line, giving its vtable one home.
 */
#include "platform/report/render/ReportExporter.h"

namespace report {

ReportExporter::~ReportExporter() = default;

} // namespace report
