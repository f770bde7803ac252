// Classic scroll bar over QScrollBar: the classic range is mapped onto
// 0..|Max - Min| with 0 at the Min end.
#include "platform/controls/scroll_bar.h"

#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace gb {

// Works with either bound the larger, because Min may exceed Max.
int clampToRange(int value, int min, int max) {
    return std::clamp(value, std::min(min, max), std::max(min, max));
}

// NaN gives 0 and values beyond int saturate. 2.5 rounds to 2 and 3.5 to 4.
int roundHalfEven(double value) {
    if (std::isnan(value))
        return 0;
    // The default rounding mode sends an exact half to the even neighbour.
    const double r = std::nearbyint(value);
    if (r <= double(INT_MIN))
        return INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return int(r);
}

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), Control(this), bar_(new QScrollBar(orientation, this)) {
    // Maps the bar's position back to a classic value: Min + q, or Min − q when Max < Min. For
    // example, Min 10, Max 0 and q 3 give 7. syncing_ ignores the echoes sync() causes.
    connect(bar_, &QScrollBar::valueChanged, this, [this](int q) {
        if (syncing_)
            return;
        const int v = max_ >= min_ ? min_ + q : min_ - q;
        if (v != value_) {
            value_ = v;
            emit Change();
        }
    });
    sync();
}

void ScrollBar::sync() {
    syncing_ = true;
    // The difference is taken in 64 bits and capped at INT_MAX, since Max − Min can overflow int
    // (Min INT_MIN, Max INT_MAX).
    const int span = int(std::min<long long>(std::llabs(qint64(max_) - min_), 0x7fffffff));
    bar_->setRange(0, span);
    bar_->setSingleStep(small_);
    bar_->setPageStep(large_);
    bar_->setValue(int(std::llabs(qint64(value_) - min_)));
    syncing_ = false;
}

// The value is pulled into the new range, and Change is emitted only after sync() when it moved.
void ScrollBar::setMin(int min) {
    min_ = min;
    const int v = clampToRange(value_, min_, max_);
    const bool changed = v != value_;
    value_ = v;
    sync();
    if (changed)
        emit Change();
}

void ScrollBar::setMax(int max) {
    max_ = max;
    const int v = clampToRange(value_, min_, max_);
    const bool changed = v != value_;
    value_ = v;
    sync();
    if (changed)
        emit Change();
}

// A value that clamps to the current one does nothing and emits no Change.
void ScrollBar::setValue(int value) {
    const int v = clampToRange(value, min_, max_);
    if (v == value_)
        return;
    value_ = v;
    sync();
    emit Change();
}

void ScrollBar::setSmallChange(int step) {
    small_ = step;
    sync();
}

void ScrollBar::setLargeChange(int step) {
    large_ = step;
    sync();
}

void ScrollBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The inner QScrollBar always fills the whole control.
    bar_->setGeometry(rect());
}

} // namespace gb
