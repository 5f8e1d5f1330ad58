#pragma once
// Report engine, layout and prepared pages: PreparedReport, ProgressFn.

#include "platform/report/layout/PageList.h"
#include "platform/report/layout/PreparedPage.h"
#include "platform/runtime/Export.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <vector>

namespace report {

/// The result of preparing a report: pages plus the fonts and images they share. The pages past a memory
/// budget wait in a temporary file (see PageList).
struct WX_EXPORT PreparedReport {
    PageList pages;
    std::vector<FontSpec> fonts;
    std::vector<QImage> images;
    /// Index of `font` in `fonts`, adding it when new.
    std::uint16_t fontIndex(const FontSpec& font);
};

/// Progress of a long run (preparing, rendering): `done` of `total` steps, `total` 0 when not known in
/// advance. Returning false cancels the run. Same alias as RenderProgress.h, so either header may come first.
using ProgressFn = std::function<bool(int done, int total)>;

/// Millimetres per pixel at 96 dpi, the unit the template stores lengths in.
constexpr double kMmPerPixel = 25.4 / 96.0;

} // namespace report
