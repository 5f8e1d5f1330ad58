/*
 * Draws one page of a report it does not own, sized as the page's millimetres times the scale. The
 * setters store state, resize the widget when the page or scale changes, and ask for a repaint;
 * paintEvent() then reads the page again through page(). Reading a page may throw, so both
 * sizeHint() and paintEvent() catch it, and only the paint reports it.
 */
#include "platform/report/preview/PreviewPageView.h"

#include "platform/report/render/RenderPagePainter.h"
#include "platform/runtime/EventGuard.h"

#include <QPainter>
#include <QTimer>
#include <exception>
#include <utility>

namespace report {

const QColor PreviewPageView::kHighlight(255, 220, 0, 110);

PreviewPageView::PreviewPageView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the background, so paintEvent() has to fill the whole rectangle before
    // anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const PreparedPage* PreviewPageView::page() const {
    if (!report_ || index_ < 0 || index_ >= int(report_->pages.size()))
        return nullptr;
    return &report_->pages[std::size_t(index_)];
}

void PreviewPageView::setPage(const PreparedReport* report, int index) {
    report_ = report;
    index_ = index;
    // The old box belongs to the previous page, so setHighlight() has to be called after
    // setPage(), not before.
    highlight_ = QRectF();
    resize(sizeHint());
    update();
}

void PreviewPageView::setScale(double pixelsPerMm) {
    scale_ = pixelsPerMm;
    resize(sizeHint());
    update();
}

void PreviewPageView::setHighlight(const QRectF& mm) {
    highlight_ = mm;
    update();
}

QSize PreviewPageView::sizeHint() const {
    try {
        const PreparedPage* current = page();
        if (!current)
            return {0, 0};
        return QSizeF(current->size * scale_).toSize();
    } catch (const std::exception&) {
        return size(); // a page that cannot be read back: its paint tells why
    }
}

void PreviewPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    try {
        paintPage(painter);
        told_ = false;
    } catch (const std::exception&) {
        // Pages read back from the temporary file can fail (a full or damaged disk): the page says so,
        // the clerk is told once, after the paint, and the preview stays.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("No se pudo mostrar esta página del informe."));
        // exchange() hands back the old flag: the first failure queues the message, and later
        // repaints stay silent until a paint succeeds and resets it.
        if (!std::exchange(told_, true))
            QTimer::singleShot(0, this, [error = std::current_exception()] {
                // Rethrowing inside guarded() lets the stored error be reported from the event
                // loop; with the view as context, the call is dropped if the view is destroyed
                // first.
                platform::guarded([&] { std::rethrow_exception(error); });
            });
    }
}

void PreviewPageView::paintPage(QPainter& painter) const {
    const PreparedPage* current = page();
    if (!current)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PagePainter(*report_).paint(painter, *current, QRectF(QPointF(0, 0), current->size * scale_));
    // The highlight is kept in millimetres, so it follows the zoom: at 4 pixels per mm, a box 30
    // mm wide at x = 10 is filled from x = 40, 120 pixels wide.
    if (!highlight_.isEmpty())
        painter.fillRect(QRectF(highlight_.topLeft() * scale_, highlight_.size() * scale_), kHighlight);
}

} // namespace report
