// A progress bar that accepts a maximum of 0 and a value above the maximum,
// and repaints only when the filled width changes by a pixel.
#pragma once

#include "platform/controls/control.h"

#include <QWidget>

namespace gb {

class ProgressBar : public QWidget, public Control {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Value() const { return value_; }
    void setMin(int min);
    void setMax(int max);
    void setValue(int value);

    // Filled width in pixels for the current values (empty for a maximum of
    // 0 or below the minimum, full for a value above the maximum).
    int filledPixels() const;

signals:
    void MouseMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    int min_ = 0, max_ = 100, value_ = 0;
    int painted_ = -1;
};

} // namespace gb
