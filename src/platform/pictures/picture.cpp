// Drawing pictures: only the exposed part is painted, straight from the source.
#include "platform/pictures/picture.h"

#include <QPainter>
#include <cmath>

namespace gb {

QImage Picture::render(QSize size) const {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    draw(painter, whole, whole);
    return out;
}

RasterPicture::RasterPicture(QImage image, std::optional<QPoint> hotspot)
    : image_(std::move(image)), hotspot_(hotspot) {}

QSize RasterPicture::naturalSizeTwips(double twipsPerPixel) const {
    return QSize(int(std::lround(image_.width() * twipsPerPixel)),
                 int(std::lround(image_.height() * twipsPerPixel)));
}

void RasterPicture::draw(QPainter& painter, const QRectF& target, const QRectF& exposed) const {
    if (image_.isNull() || target.isEmpty())
        return;
    const QRectF visible = target.intersected(exposed);
    if (visible.isEmpty())
        return;
    // Map the visible part of the target back onto the source pixels, so a
    // zoomed picture costs no more than the area on screen.
    const double sx = image_.width() / target.width();
    const double sy = image_.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    painter.drawImage(visible, image_, source);
}

QImage RasterPicture::render(QSize size) const {
    if (size == image_.size())
        return image_.convertToFormat(QImage::Format_ARGB32);
    return Picture::render(size);
}

} // namespace gb
