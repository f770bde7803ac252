// A loaded picture: drawn at its natural size or stretched into any box,
// painting only the part that is exposed.
#pragma once

#include <QImage>
#include <QString>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <memory>
#include <optional>

class QPainter;

namespace gb {

class Picture {
public:
    virtual ~Picture() = default;

    // Natural size in twips: raster pictures are one screen pixel per
    // picture pixel, metafiles carry their own size.
    virtual QSize naturalSizeTwips(double twipsPerPixel) const = 0;

    // The size the picture takes at natural size on a screen whose device
    // pixels are `devicePixelRatio` to a logical pixel. Raster pictures give
    // every picture pixel the same whole number of device pixels there (see
    // devicePixelsPerPicturePixel) and round up to whole logical pixels;
    // metafiles keep their own size.
    virtual QSize naturalSizeTwipsAt(double twipsPerPixel, double devicePixelRatio) const {
        (void)devicePixelRatio;
        return naturalSizeTwips(twipsPerPixel);
    }

    // Natural size in picture pixels (metafiles: the natural size at 96 dpi).
    virtual QSize pixelSize() const = 0;

    // Draws the picture scaled to fill `target` (device coordinates of the
    // whole picture, which may lie far outside the widget), painting only
    // what falls inside `exposed`.
    virtual void draw(QPainter& painter, const QRectF& target, const QRectF& exposed) const = 0;

    // Draws the picture at its natural size with its top left corner at
    // `target`'s (logical coordinates; `target` is the box the picture takes
    // at natural size), painting only what falls inside `exposed`. Raster
    // pictures start on a whole device pixel and give each picture pixel the
    // same square of device pixels; metafiles are drawn into `target`.
    virtual void drawNatural(QPainter& painter, const QRectF& target, const QRectF& exposed) const {
        draw(painter, target, exposed);
    }

    // The whole picture rendered at `size` pixels on transparent ground.
    virtual QImage render(QSize size) const;

    // The hot spot of a cursor, in picture pixels.
    virtual std::optional<QPoint> hotspot() const { return std::nullopt; }
};

using PicturePtr = std::shared_ptr<const Picture>;

// Device pixels on each side of the square that shows one picture pixel at
// natural size, on a device of `devicePixelRatio` device pixels per logical
// pixel: the whole part of the ratio, at least 1. So 100 % and 200 % show
// pictures as before, and at 125 % or 150 % a picture is drawn one device
// pixel per picture pixel (a little smaller than its logical size) instead
// of unevenly stretched.
int devicePixelsPerPicturePixel(double devicePixelRatio);

// A picture held as decoded pixels.
class RasterPicture : public Picture {
public:
    explicit RasterPicture(QImage image, std::optional<QPoint> hotspot = std::nullopt);
    // Artwork with a second copy drawn at twice the resolution (exactly
    // twice the size). Artwork keeps its logical size on every screen: the
    // doubled copy is drawn pixel for pixel where a picture pixel gets an
    // even number of device pixels, and smoothly scaled at 125 % or 150 %.
    RasterPicture(QImage image, QImage doubled);
    // The program's artwork `name` ("://about/banner.bmp") with its doubled
    // copy `name@2x.png` when there is one.
    static std::shared_ptr<RasterPicture> artwork(const QString& name);

    QSize naturalSizeTwips(double twipsPerPixel) const override;
    QSize naturalSizeTwipsAt(double twipsPerPixel, double devicePixelRatio) const override;
    QSize pixelSize() const override { return image_.size(); }
    void draw(QPainter& painter, const QRectF& target, const QRectF& exposed) const override;
    void drawNatural(QPainter& painter, const QRectF& target, const QRectF& exposed) const override;
    QImage render(QSize size) const override;
    std::optional<QPoint> hotspot() const override { return hotspot_; }

    const QImage& image() const { return image_; }

private:
    QImage image_;
    QImage doubled_;
    std::optional<QPoint> hotspot_;
};

} // namespace gb
