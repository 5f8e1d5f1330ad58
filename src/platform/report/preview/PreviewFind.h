#pragma once
// Report engine, preview: PreviewHit.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Export.h"

#include <QString>

namespace report {

/// A text box of a prepared report that holds the text searched for.
struct PreviewHit {
    int page = -1;
    int item = -1; // index into the page's texts
    bool valid() const { return page >= 0; }
    bool operator==(const PreviewHit&) const = default;
};

/// The next (or previous) box after `from` whose text contains `needle`, ignoring case and accents, in page
/// and box order, wrapping around the report's end; from an invalid hit the search starts at the top of
/// `startPage`. Returns an invalid hit when no box holds the text.
WX_EXPORT PreviewHit findInReport(const PreparedReport& report, const QString& needle, PreviewHit from,
                                  bool forward, int startPage = 0);

} // namespace report
