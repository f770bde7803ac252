// Progress bar drawn as classic blocks.
#include "platform/controls/progress_bar.h"

#include <QPainter>
#include <algorithm>

namespace gb {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent), Control(this) {
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Progress"));
}

void ProgressBar::setMin(int min) {
    min_ = min;
    refresh();
}

void ProgressBar::setMax(int max) {
    max_ = max;
    refresh();
}

void ProgressBar::setValue(int value) {
    value_ = value;
    refresh();
}

// The inner width leaves out the 2-pixel frame on each side. The value is clamped into 0..span and
// scaled in 64 bits, so v * inner cannot overflow. For example, Min 0, Max 100, Value 50 and width
// 104 give an inner width of 100 and 50 filled pixels.
int ProgressBar::filledPixels() const {
    const int inner = std::max(0, width() - 4);
    const qint64 span = qint64(max_) - min_;
    if (span <= 0)
        return 0;
    const qint64 v = std::clamp<qint64>(qint64(value_) - min_, 0, span);
    return int(v * inner / span);
}

// Repaints only when the filled width differs from what was last painted, so values that land on
// the same pixel cost nothing.
void ProgressBar::refresh() {
    const int filled = filledPixels();
    if (filled != painted_)
        update();
}

void ProgressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Forgets the last painted width, so the next refresh repaints after a resize.
    painted_ = -1;
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // Recorded for refresh to compare against.
    painted_ = filledPixels();
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const QColor block(0, 0, 128);
    // Blocks are two thirds of the inner height (at least 4) with 2-pixel gaps, and the last one
    // is cut at the filled width. Height 20 gives blocks of 10 at 0, 12, 24.
    const int bw = std::max(4, inner.height() * 2 / 3);
    for (int x = 0; x < painted_; x += bw + 2)
        p.fillRect(QRect(inner.left() + x, inner.top(), std::min(bw, painted_ - x), inner.height()),
                   block);
}

void ProgressBar::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QWidget::mouseMoveEvent(event);
}

} // namespace gb
