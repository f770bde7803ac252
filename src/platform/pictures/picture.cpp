// Drawing pictures: only the exposed part is painted, straight from the source.
#include "platform/pictures/picture.h"

#include <QPainter>
#include <algorithm>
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

int devicePixelsPerPicturePixel(double devicePixelRatio) {
    // A ratio a hair under a whole number (1.9999999 from a scale factor
    // read as text) counts as that number.
    return std::max(1, int(std::floor(devicePixelRatio + 1e-6)));
}

RasterPicture::RasterPicture(QImage image, std::optional<QPoint> hotspot)
    : image_(std::move(image)), hotspot_(hotspot) {}

RasterPicture::RasterPicture(QImage image, QImage doubled) : image_(std::move(image)) {
    if (!doubled.isNull() && doubled.size() == image_.size() * 2)
        doubled_ = std::move(doubled);
}

std::shared_ptr<RasterPicture> RasterPicture::artwork(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString doubled = name.left(dot) + QStringLiteral("@2x.png");
    return std::make_shared<RasterPicture>(QImage(name), QImage(doubled));
}

QSize RasterPicture::naturalSizeTwips(double twipsPerPixel) const {
    return QSize(int(std::lround(image_.width() * twipsPerPixel)),
                 int(std::lround(image_.height() * twipsPerPixel)));
}

QSize RasterPicture::naturalSizeTwipsAt(double twipsPerPixel, double devicePixelRatio) const {
    const int k = devicePixelsPerPicturePixel(devicePixelRatio);
    if (!doubled_.isNull() || devicePixelRatio <= 0 || std::abs(devicePixelRatio - k) < 1e-6)
        return naturalSizeTwips(twipsPerPixel);
    // The box covers the device pixels drawn, in whole logical pixels, so
    // its edges in pixels do not depend on where it has been scrolled to.
    const auto logical = [&](int pixels) {
        return int(std::ceil(double(pixels) * k / devicePixelRatio - 1e-6));
    };
    return QSize(int(std::lround(logical(image_.width()) * twipsPerPixel)),
                 int(std::lround(logical(image_.height()) * twipsPerPixel)));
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

void RasterPicture::drawNatural(QPainter& painter, const QRectF& target, const QRectF& exposed) const {
    if (image_.isNull())
        return;
    const QTransform toDevice = painter.deviceTransform();
    // A rotated or sheared painter has no whole device pixels to keep.
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        draw(painter, QRectF(target.topLeft(), QSizeF(image_.size())), exposed);
        return;
    }
    const double ratio = std::min(toDevice.m11(), toDevice.m22());
    const int k = devicePixelsPerPicturePixel(ratio);
    // Artwork keeps its logical size: between whole ratios its doubled copy
    // is scaled smoothly into that size.
    if (!doubled_.isNull() && std::abs(ratio - k) > 1e-6) {
        const QRectF whole(target.topLeft(), QSizeF(image_.size()));
        const QRectF visible = whole.intersected(exposed);
        if (visible.isEmpty())
            return;
        const QRectF part((visible.left() - whole.left()) * 2, (visible.top() - whole.top()) * 2,
                          visible.width() * 2, visible.height() * 2);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(visible, doubled_, part);
        painter.restore();
        return;
    }
    // The doubled copy serves where a picture pixel gets an even square.
    const bool useDoubled = !doubled_.isNull() && k % 2 == 0;
    const QImage& source = useDoubled ? doubled_ : image_;
    const int per = useDoubled ? k / 2 : k;

    // The picture's corner goes to the nearest whole device pixel.
    const QPointF corner = toDevice.map(target.topLeft());
    const double ox = std::floor(corner.x() + 0.5), oy = std::floor(corner.y() + 0.5);
    // The source pixels under the exposed area, in whole pixels.
    const QRectF shown = toDevice.mapRect(exposed);
    const int x0 = std::clamp(int(std::floor((shown.left() - ox) / per)), 0, source.width());
    const int y0 = std::clamp(int(std::floor((shown.top() - oy) / per)), 0, source.height());
    const int x1 = std::clamp(int(std::ceil((shown.right() - ox) / per)), 0, source.width());
    const int y1 = std::clamp(int(std::ceil((shown.bottom() - oy) / per)), 0, source.height());
    if (x1 <= x0 || y1 <= y0)
        return;

    // World coordinates become source pixels: `per` device pixels each,
    // from the snapped corner. The painter's own mapping (logical to device)
    // is undone first, so the result is exact whatever the screen's scale.
    const QTransform deviceToWorld =
        toDevice.inverted() * painter.worldTransform();
    QTransform pixels = QTransform::fromScale(per, per) * QTransform::fromTranslate(ox, oy) * deviceToWorld;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setWorldTransform(pixels);
    const QRectF part(x0, y0, x1 - x0, y1 - y0);
    painter.drawImage(part, source, part);
    painter.restore();
}

QImage RasterPicture::render(QSize size) const {
    if (size == image_.size())
        return image_.convertToFormat(QImage::Format_ARGB32);
    return Picture::render(size);
}

} // namespace gb
