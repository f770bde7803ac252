// Playback shared by WMF and EMF: drawing shapes, text and bitmaps with the
// objects selected in the device context, mapped through the context's
// transforms onto a canvas, within a work budget.
#pragma once

#include "platform/pictures/metafile_bitmap.h"
#include "platform/pictures/metafile_bytes.h"
#include "platform/pictures/metafile_canvas.h"
#include "platform/pictures/metafile_dc.h"
#include "platform/pictures/metafile_text.h"

#include <QElapsedTimer>
#include <cstdint>
#include <optional>

namespace gb::metafile {

// Work allowed for one playback: records, points, characters and bitmap
// pixels all count; playback stops once the budget is spent, and also
// after a time limit.
class Budget {
public:
    static constexpr std::uint64_t kDefaultUnits = 8'000'000;
    static constexpr qint64 kDefaultMilliseconds = 3000;

    explicit Budget(std::uint64_t units = kDefaultUnits, qint64 milliseconds = kDefaultMilliseconds);
    // Takes `units` from the budget; false once it is spent.
    bool charge(std::uint64_t units);
    bool exhausted() const { return exhausted_; }

private:
    std::uint64_t left_;
    qint64 milliseconds_;
    QElapsedTimer timer_;
    bool exhausted_ = false;
};

// A colour reference: RGB in the low three bytes, or a palette index when
// the high byte is 1.
QColor colorFromRef(std::uint32_t ref, const std::vector<QRgb>& palette);

enum class ArcKind { Arc, Pie, Chord };

class Player {
public:
    Player(DeviceContext& dc, Canvas& canvas, const QTransform& deviceToTarget, Budget& budget);

    DeviceContext& dc() { return dc_; }
    Budget& budget() { return budget_; }
    QTransform toTarget() const { return dc_.logicalToDevice() * deviceToTarget_; }
    const QTransform& deviceToTarget() const { return deviceToTarget_; }

    // Shapes in logical units, filled with the selected brush and outlined
    // with the selected pen (or added to the open path).
    void shape(const QPainterPath& logical, bool fill, bool stroke);
    // A shape already in device units (paths are kept in device units).
    void deviceShape(const QPainterPath& device, bool fill, bool stroke);
    // Fills with a given brush, no outline.
    void fillDevice(const QPainterPath& device, const BrushSpec& brush);

    // Line drawing from the current position.
    void moveTo(QPointF logical);
    void lineTo(QPointF logical);
    void polylineTo(const std::vector<QPointF>& logical);
    void polyBezierTo(const std::vector<QPointF>& logical);
    void arcTo(const QRectF& box, QPointF start, QPointF end);

    QPainterPath arcPath(const QRectF& box, QPointF start, QPointF end, ArcKind kind) const;

    // Paths.
    void beginPath();
    void endPath() { pathOpen_ = false; }
    void abortPath();
    void closeFigure();
    bool pathOpen() const { return pathOpen_; }
    // Stroke, fill or both with the finished path, then forget it.
    void paintPath(bool fill, bool stroke);
    void clipToPath(int mode);
    void widenPath();

    // Text at a logical reference point. `dx` holds logical advances per
    // code of the record (may be empty); `rect` is the opaque/clip
    // rectangle of ETO_OPAQUE (2) and ETO_CLIPPED (4) in `options`.
    void text(QPointF reference, SourceText text, std::vector<double> dx, std::uint32_t options,
              const std::optional<QRectF>& rect);
    // 8-bit text in the selected font's character set, `dx` per byte.
    void ansiText(QPointF reference, Bytes bytes, std::vector<double> dx, std::uint32_t options,
                  const std::optional<QRectF>& rect);

    // Before a bitmap of `size` is decoded for drawing `source` (rows
    // counted from the top) into the logical rectangle `dest`: the rows of
    // it that can show on the canvas, all of them when the canvas shows
    // everything; nothing when none can show or the budget is spent. Takes
    // the bitmap's share of the budget.
    std::optional<RowSpan> bitmapRows(QSize size, const QRectF& source, const QRectF& dest);
    // A bitmap (or the rows of it that bitmapRows asked for) into a logical
    // rectangle with a ternary raster operation.
    void bitmap(const DibImage& dib, QRectF source, QRectF dest, std::uint32_t rop);
    // A raster operation without source bitmap (PatBlt and the like).
    void patBlt(const QRectF& logical, std::uint32_t rop);

private:
    QPen makePen() const;
    QBrush makeBrush(const BrushSpec& brush) const;
    void syncState(QPainter::CompositionMode mode);
    void syncClip();
    QFont makeFont(double* emOut) const;
    // Paints with the binary raster operation of the device context.
    void paintTarget(QPainterPath target, const QPen& pen, const QBrush& brush, bool hatchBackground);
    // Paints with a ternary raster operation whose pattern is the pen and
    // the brush (it must not use a source).
    void paintRop(const QPainterPath& target, const QPen& pen, const QBrush& brush, std::uint8_t rop);
    // The selected brush as one colour, for operations that combine it
    // with a source bitmap.
    QRgb patternColor() const;

    DeviceContext& dc_;
    Canvas& canvas_;
    QTransform deviceToTarget_;
    Budget& budget_;

    std::uint64_t syncedClip_ = ~std::uint64_t(0);
    bool clipForced_ = false;
    QPainter::CompositionMode syncedMode_ = QPainter::CompositionMode_SourceOver;

    bool pathOpen_ = false;
    bool figureOpen_ = false;
    QPainterPath path_; // device units
};

} // namespace gb::metafile
