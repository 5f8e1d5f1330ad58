#pragma once
// Report engine, preview: PreviewPageView.

#include "platform/report/layout/PreparedReport.h"
#include "platform/runtime/Export.h"

#include <QRectF>
#include <QWidget>

class QPainter;

namespace report {

/// The paper of one prepared page at the preview's zoom, with the current find hit highlighted. Shows
/// only; the pages cannot be edited.
class WX_EXPORT PreviewPageView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPageView(QWidget* parent = nullptr);

    /// `report` must outlive the view or be replaced before it goes.
    void setPage(const PreparedReport* report, int index);
    /// Pixels per millimetre the page is drawn at.
    void setScale(double pixelsPerMm);
    double scale() const { return scale_; }
    /// A box of the page (millimetres) to highlight; an empty rectangle clears it.
    void setHighlight(const QRectF& mm);
    QRectF highlight() const { return highlight_; }

    QSize sizeHint() const override;

    static const QColor kHighlight;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PreparedPage* page() const;
    void paintPage(QPainter& painter) const;

    const PreparedReport* report_ = nullptr;
    int index_ = -1;
    double scale_ = 96 / 25.4;
    QRectF highlight_;
    bool told_ = false; // the clerk knows the page on screen cannot be read
};

} // namespace report
