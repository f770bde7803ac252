// Image control painting straight from its picture.
#include "platform/controls/image_box.h"

#include "platform/screen.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace gb {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent), Control(this) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground, false);
}

void ImageBox::setStretch(bool stretch) {
    stretch_ = stretch;
    if (!stretch_)
        takeNaturalSize();
    update();
}

void ImageBox::setPicture(PicturePtr picture) {
    picture_ = std::move(picture);
    if (!stretch_)
        takeNaturalSize();
    update();
}

void ImageBox::setBorderStyle(int style) {
    border_ = style;
    update();
}

void ImageBox::Move(int left, int top, int width, int height) {
    // Moving the box (scrolling) keeps the fractions of its size; a new
    // whole-twips size replaces them.
    const bool sameWidth = width == Width(), sameHeight = height == Height();
    Control::Move(left, top, width, height);
    if (!sameWidth)
        widthF_ = float(Width());
    if (!sameHeight)
        heightF_ = float(Height());
}

void ImageBox::setWidthF(double twips) {
    const float w = std::max(0.0f, float(twips));
    Control::Move(Left(), Top(), int(std::lround(w)), Height());
    widthF_ = w;
    update();
}

void ImageBox::setHeightF(double twips) {
    const float h = std::max(0.0f, float(twips));
    Control::Move(Left(), Top(), Width(), int(std::lround(h)));
    heightF_ = h;
    update();
}

void ImageBox::takeNaturalSize() {
    if (!picture_)
        return;
    const QSize natural = naturalTwips();
    Move(Left(), Top(), natural.width(), natural.height());
    widthF_ = float(Width());
    heightF_ = float(Height());
}

// The natural size on the screen the box is shown on: at 125 % or 150 % a
// raster picture keeps whole device pixels and so takes a little less room.
QSize ImageBox::naturalTwips() const {
    return picture_->naturalSizeTwipsAt(Screen::current().twipsPerPixelX(), devicePixelRatioF());
}

void ImageBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (picture_) {
        QRectF target;
        if (stretch_) {
            target = QRectF(rect());
        } else {
            const QSize natural = naturalTwips();
            target = QRectF(pixelRect(0, 0, natural.width(), natural.height()));
        }
        // Only the part inside the parents' visible areas is drawn, however
        // large the box has grown.
        const QRect exposed = event->rect() & visibleRegion().boundingRect();
        if (!exposed.isEmpty()) {
            if (stretch_)
                picture_->draw(p, target, QRectF(exposed));
            else
                picture_->drawNatural(p, target, QRectF(exposed));
        }
    }
    if (border_ == 1) {
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ImageBox::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove();
    QWidget::mouseMoveEvent(event);
}

// The box takes its own clicks: a click on the picture is not also a click
// on the panel beneath it.
void ImageBox::mousePressEvent(QMouseEvent* event) {
    emit MouseDown();
    event->accept();
}

void ImageBox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

} // namespace gb
