// Image control painting straight from its picture.
#include "platform/controls/image_box.h"

#include "platform/screen.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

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

void ImageBox::takeNaturalSize() {
    if (!picture_)
        return;
    const QSize natural = picture_->naturalSizeTwips(Screen::current().twipsPerPixelX());
    Move(Left(), Top(), natural.width(), natural.height());
}

void ImageBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (picture_) {
        QRectF target;
        if (stretch_) {
            target = QRectF(rect());
        } else {
            const QSize natural = picture_->naturalSizeTwips(Screen::current().twipsPerPixelX());
            const QRect px = pixelRect(0, 0, natural.width(), natural.height());
            target = QRectF(px);
        }
        picture_->draw(p, target, QRectF(event->rect()));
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

void ImageBox::mousePressEvent(QMouseEvent* event) {
    emit MouseDown();
    QWidget::mousePressEvent(event);
}

void ImageBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QWidget::mouseReleaseEvent(event);
}

} // namespace gb
