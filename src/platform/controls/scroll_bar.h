// A scroll bar with classic Min, Max and Value: Min may be greater than Max,
// the left (top) end always stands for Min, and Change is raised on every
// change of Value, also while the thumb is dragged.
#pragma once

#include "platform/controls/control.h"

#include <QWidget>

class QScrollBar;

namespace gb {

// Where a value lands in a range whose ends may come in either order.
int clampToRange(int value, int min, int max);

// A number as the classic integer properties take it: the nearest whole
// number, an exact half to the even neighbour (-451.5 gives -452, 2.5 gives
// 2), held within the range of int.
int roundHalfEven(double value);

class ScrollBar : public QWidget, public Control {
    Q_OBJECT
public:
    ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit ScrollBar(QWidget* parent = nullptr) : ScrollBar(Qt::Horizontal, parent) {}

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Value() const { return value_; }
    int SmallChange() const { return small_; }
    int LargeChange() const { return large_; }
    void setMin(int min);
    void setMax(int max);
    void setValue(int value);
    void setSmallChange(int step);
    void setLargeChange(int step);

    QScrollBar* bar() const { return bar_; }

signals:
    void Change();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    QScrollBar* bar_;
    int min_ = 0, max_ = 0, value_ = 0, small_ = 1, large_ = 1;
    bool syncing_ = false;
};

} // namespace gb
