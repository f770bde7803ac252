// The painting side of metafile playback: an abstract canvas that takes
// geometry already mapped to target coordinates, with one implementation
// that paints onto a QPainter and one that only measures.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <optional>
#include <vector>

namespace gb::metafile {

// A run of text placed on the target: the baseline starts at `origin` and
// runs at `angle` degrees clockwise; `advances`, when given, places each
// character (in target pixels along the baseline).
struct TextItem {
    QPointF origin;
    double angle = 0;
    QFont font;
    QString text;
    std::vector<double> advances;
    QColor color;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    // The clip in target coordinates; none means the whole target.
    virtual void setClip(const std::optional<QPainterPath>& clip) = 0;
    // SourceOver paints as usual; other modes serve raster operations and
    // paint whole pixels, without smoothing.
    virtual void setCompositionMode(QPainter::CompositionMode mode) = 0;
    // Fills with `brush` (using the path's fill rule), then strokes with `pen`.
    virtual void drawPath(const QPainterPath& path, const QPen& pen, const QBrush& brush) = 0;
    virtual void drawText(const TextItem& item) = 0;
    // Draws `source` of the image into `dest`, which `destToTarget` maps
    // onto the target.
    virtual void drawImage(const QImage& image, const QRectF& source, const QRectF& dest,
                           const QTransform& destToTarget) = 0;
    // The part of the target that painting can change; none means all of it.
    virtual std::optional<QRectF> visibleArea() const { return std::nullopt; }
};

// Paints onto a QPainter whose current transform maps target coordinates
// to its device; everything stays inside `visible`.
class PainterCanvas : public Canvas {
public:
    PainterCanvas(QPainter& painter, const QRectF& visible);
    void setClip(const std::optional<QPainterPath>& clip) override;
    void setCompositionMode(QPainter::CompositionMode mode) override;
    void drawPath(const QPainterPath& path, const QPen& pen, const QBrush& brush) override;
    void drawText(const TextItem& item) override;
    void drawImage(const QImage& image, const QRectF& source, const QRectF& dest,
                   const QTransform& destToTarget) override;
    std::optional<QRectF> visibleArea() const override { return visible_; }

private:
    // Antialiasing on or off, within what the painter was given.
    void smooth(bool on);

    QPainter& painter_;
    QTransform base_;
    QRectF visible_;
    QPainter::RenderHints hints_;
    bool smoothing_ = true;
    bool clipped_ = false;
};

// Collects the area that painting would touch, ignoring clipping.
class BoundsCanvas : public Canvas {
public:
    void setClip(const std::optional<QPainterPath>&) override {}
    void setCompositionMode(QPainter::CompositionMode) override {}
    void drawPath(const QPainterPath& path, const QPen& pen, const QBrush& brush) override;
    void drawText(const TextItem& item) override;
    void drawImage(const QImage& image, const QRectF& source, const QRectF& dest,
                   const QTransform& destToTarget) override;
    QRectF bounds() const { return bounds_; }

private:
    void add(const QRectF& r);
    QRectF bounds_;
};

// Width of a text item along its baseline, in target pixels.
double textWidth(const TextItem& item);

} // namespace gb::metafile
