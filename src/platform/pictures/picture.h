// A loaded picture: drawn at its natural size or stretched into any box,
// painting only the part that is exposed.
#pragma once

#include <QImage>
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

    // Natural size in picture pixels (metafiles: the natural size at 96 dpi).
    virtual QSize pixelSize() const = 0;

    // Draws the picture scaled to fill `target` (device coordinates of the
    // whole picture, which may lie far outside the widget), painting only
    // what falls inside `exposed`.
    virtual void draw(QPainter& painter, const QRectF& target, const QRectF& exposed) const = 0;

    // The whole picture rendered at `size` pixels on transparent ground.
    virtual QImage render(QSize size) const;

    // The hot spot of a cursor, in picture pixels.
    virtual std::optional<QPoint> hotspot() const { return std::nullopt; }
};

using PicturePtr = std::shared_ptr<const Picture>;

// A picture held as decoded pixels.
class RasterPicture : public Picture {
public:
    explicit RasterPicture(QImage image, std::optional<QPoint> hotspot = std::nullopt);

    QSize naturalSizeTwips(double twipsPerPixel) const override;
    QSize pixelSize() const override { return image_.size(); }
    void draw(QPainter& painter, const QRectF& target, const QRectF& exposed) const override;
    QImage render(QSize size) const override;
    std::optional<QPoint> hotspot() const override { return hotspot_; }

    const QImage& image() const { return image_; }

private:
    QImage image_;
    std::optional<QPoint> hotspot_;
};

} // namespace gb
