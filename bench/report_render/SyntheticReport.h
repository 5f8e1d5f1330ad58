#pragma once

#include "platform/report/layout/PreparedReport.h"

namespace bench {

/// Prepared output the size and look of the chain report: `masters` chains of `details` lines each, on
/// Letter pages with the page header (logo, titles, page number, date), the column captions with their
/// fill, framed value rows, the line headings and lines, and the page footer.
report::PreparedReport chainReport(int masters, int details);

} // namespace bench
