/*
 * Turns a prepared page's size in millimetres into a Qt page layout.
 */
#include "platform/report/render/RenderPageLayout.h"

#include <QPageSize>

namespace report {

QPageLayout pageLayoutOf(const PreparedPage& page) {
    // Qt describes paper upright and turns it by orientation: 297 x 210 becomes 210 x 297,
    // landscape. A square page counts as portrait.
    const double shortSide = std::min(page.size.width(), page.size.height());
    const double longSide = std::max(page.size.width(), page.size.height());
    const QPageSize paper(QSizeF(shortSide, longSide), QPageSize::Millimeter, QString(),
                          QPageSize::FuzzyMatch);
    const auto orientation =
        page.size.width() > page.size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(paper, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace report
