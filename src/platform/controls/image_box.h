// An image control: shows its picture at natural size (the box takes the
// picture's size, every picture pixel on whole device pixels) or stretched
// to the box, painting only what is visible.
#pragma once

#include "platform/controls/control.h"
#include "platform/pictures/picture.h"

#include <QWidget>

namespace gb {

class ImageBox : public QWidget, public Control {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    bool Stretch() const { return stretch_; }
    // Turning stretching off gives the box the picture's natural size.
    void setStretch(bool stretch);

    const PicturePtr& Picture() const { return picture_; }
    // Replaces the picture (nullptr empties the box). Without stretching the
    // box takes the picture's natural size.
    void setPicture(PicturePtr picture);

    // 0 none, 1 a single line.
    void setBorderStyle(int style);

    // The size as the classic property holds it: twips in single precision,
    // so a zoomed box keeps fractions (4515 * 1.1 is 4966.5). Width() and
    // Height() give the same size rounded to whole twips.
    double WidthF() const { return widthF_; }
    double HeightF() const { return heightF_; }
    void setWidthF(double twips);
    void setHeightF(double twips);
    void Move(int left, int top, int width, int height) override;

signals:
    void Click();
    void MouseMove();
    void MouseDown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void takeNaturalSize();
    QSize naturalTwips() const;
    PicturePtr picture_;
    bool stretch_ = false;
    int border_ = 0;
    float widthF_ = 0, heightF_ = 0;
};

} // namespace gb
