#include "platform/report/preview/PreviewPageView.h"

#include "platform/report/render/RenderPagePainter.h"

#include <QPainter>

namespace report {

const QColor PreviewPageView::kHighlight(255, 220, 0, 110);

PreviewPageView::PreviewPageView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::NoFocus);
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
    const PreparedPage* current = page();
    if (!current)
        return {0, 0};
    return QSizeF(current->size * scale_).toSize();
}

void PreviewPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const PreparedPage* current = page();
    if (!current)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PagePainter(*report_).paint(painter, *current, QRectF(QPointF(0, 0), current->size * scale_));
    if (!highlight_.isEmpty())
        painter.fillRect(QRectF(highlight_.topLeft() * scale_, highlight_.size() * scale_), kHighlight);
}

} // namespace report
