/*
 * Shrinks and then moves a window, reckoning in its inner area: the frame is taken off the free
 * screen area first and allowed for again in the final move, because QWidget::move places the
 * frame while resize sets the inside.
 */
#include "platform/controls/ScreenFit.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace platform {

namespace {

// The frame the window manager adds; before the first show it is not known yet, so a title bar and
// thin borders are assumed.
QMargins frameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (!known.isNull() || window.testAttribute(Qt::WA_WState_Created))
        return known;
    const int border = 4;
    return {border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

} // namespace

void fitIntoScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = frameOf(window);
    const QRect free = screen->availableGeometry().marginsRemoved(frame);
    const QSize size = window.size().boundedTo(free.size()).expandedTo(window.minimumSize());
    if (size != window.size())
        window.resize(size);
    QRect placed(window.pos() + QPoint(frame.left(), frame.top()), size);
    // With a free area from 0 to 1919 and a width of 800, the left edge may reach 1120, so a
    // window at 1500 moves there. A minimum width of 2000 would make that limit -80; the max
    // raises it to 0, which keeps the clamp's bounds in order and the left edge visible.
    placed.moveLeft(
        std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - size.width() + 1)));
    placed.moveTop(
        std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - size.height() + 1)));
    window.move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace platform
