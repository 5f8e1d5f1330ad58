/*
 * Renders a widget to a PNG file and measures a grid's texts against its column widths. Both
 * helpers report through Google Test instead of returning a result, so a failed ASSERT leaves only
 * the helper and the calling test carries on.
 */
#include "ScreenshotFiles.h"

#include "platform/controls/DBGrid.h"
#include "platform/controls/DataSetModel.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString screenshotDir() {
    const QString dir = qEnvironmentVariable("WX_SCREENSHOT_DIR");
    return dir.isEmpty() ? qEnvironmentVariable("WX_SOURCE_DIR") + QStringLiteral("/build/screenshots") : dir;
}

} // namespace

void saveScreenshot(QWidget& widget, const QString& name) {
    // Pending layout and paint work runs first, so the picture shows the widget's latest state.
    QApplication::processEvents();
    ASSERT_TRUE(QDir().mkpath(screenshotDir()));
    // A ratio of 1.5 gives 150 and a name ending in "-150"; a ratio of 1 adds nothing.
    const int percent = qRound(widget.devicePixelRatioF() * 100);
    const QString suffix = percent == 100 ? QString() : QStringLiteral("-%1").arg(percent);
    const QString path = screenshotDir() + u'/' + name + suffix + QStringLiteral(".png");
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

void expectColumnsFit(const platform::DBGrid& grid, const char* where) {
    const platform::DataSetModel& model = *grid.dataSetModel();
    const QFontMetrics cells = grid.fontMetrics();
    const QFontMetrics titles(grid.horizontalHeader()->font());
    for (int c = 0; c < model.columnCount(); ++c) {
        // The "..." button covers the right end of its column's current cell.
        const int button = grid.columns().value(c).ellipsis ? 22 : 0;
        // A column 100 pixels wide with a "..." button leaves 100 - 8 - 22 = 70 for text, and 92
        // without one. Titles are measured apart, in the header's font and less its margin on both
        // sides.
        const int room = grid.horizontalHeader()->sectionSize(c) - 8 - button;
        const int titleRoom =
            grid.horizontalHeader()->sectionSize(c) - 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin);
        const QString title = model.headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(titles.horizontalAdvance(title), titleRoom) << where << ": title " << title.toStdString();
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.data(model.index(r, c)).toString();
            EXPECT_LE(cells.horizontalAdvance(text), room) << where << ": " << text.toStdString();
        }
    }
}
