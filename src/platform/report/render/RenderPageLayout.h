#pragma once
// Report engine, renderers: RenderPageLayout.

#include "platform/report/layout/PreparedReport.h"

#include <QPageLayout>

namespace report {

/// The paper of a prepared page as a Qt page layout: its exact size, portrait or landscape by its
/// sides, and no margins (the page's own printable area already holds its margins).
QPageLayout pageLayoutOf(const PreparedPage& page);

} // namespace report
