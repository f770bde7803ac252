// Canvas implementations: painting onto a QPainter, and measuring.
#include "platform/pictures/metafile_canvas.h"

#include <QFontMetricsF>
#include <cmath>
#include <numeric>

namespace gb::metafile {

namespace {
// Dashes along a path far larger than the visible area would cost time in
// proportion to the path's length; such paths are stroked solid.
constexpr double kMaxDashedExtent = 200000;

// Draws the characters one at a time at the given advances, keeping
// surrogate pairs together.
void drawSpaced(QPainter& p, const TextItem& item) {
    double x = 0;
    const QString& s = item.text;
    for (qsizetype i = 0; i < s.size(); ++i) {
        qsizetype n = 1;
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            n = 2;
        p.drawText(QPointF(x, 0), s.mid(i, n));
        for (qsizetype k = 0; k < n; ++k)
            x += std::size_t(i + k) < item.advances.size() ? item.advances[std::size_t(i + k)] : 0;
        i += n - 1;
    }
}
bool hasCurves(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return true;
    return false;
}

// A path of straight lines in device pixels with every point rounded to a
// whole pixel, as the device the picture was made for places line ends:
// a line of about a pixel then still covers its pixel, wherever its ends
// fell between pixel edges. (Aliased, a line at a whole y covers the row
// below it.)
QPainterPath snappedToPixels(const QPainterPath& path, const QTransform& toDevice) {
    QPainterPath out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF d = toDevice.map(QPointF(e.x, e.y));
        const QPointF whole(std::round(d.x()), std::round(d.y()));
        if (e.isMoveTo())
            out.moveTo(whole);
        else
            out.lineTo(whole);
    }
    return out;
}

// Draws a solid one-pixel line through whole pixel positions as the
// picture's own device draws it: each segment lights the pixel it starts on
// and stops before the one it ends on, whichever way it runs. Level and
// upright segments are filled pixel for pixel; slanted ones are left to the
// painter.
void drawSolidHairline(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    QPainterPath slanted;
    QPointF from;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF to(e.x, e.y);
        if (!e.isMoveTo()) {
            if (from.y() == to.y() && from.x() != to.x()) {
                const double left = from.x() < to.x() ? from.x() : to.x() + 1;
                painter.fillRect(QRectF(left, from.y(), std::abs(to.x() - from.x()), 1), pen.color());
            } else if (from.x() == to.x() && from.y() != to.y()) {
                const double top = from.y() < to.y() ? from.y() : to.y() + 1;
                painter.fillRect(QRectF(from.x(), top, 1, std::abs(to.y() - from.y())), pen.color());
            } else if (from != to) {
                slanted.moveTo(from);
                slanted.lineTo(to);
            }
        }
        from = to;
    }
    if (!slanted.isEmpty()) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(slanted);
    }
}
} // namespace

double textWidth(const TextItem& item) {
    if (!item.advances.empty())
        return std::accumulate(item.advances.begin(), item.advances.end(), 0.0);
    return QFontMetricsF(item.font).horizontalAdvance(item.text);
}

PainterCanvas::PainterCanvas(QPainter& painter, const QRectF& visible)
    : painter_(painter), base_(painter.transform()), visible_(visible), hints_(painter.renderHints()) {
    painter_.setClipRect(visible_, Qt::IntersectClip);
}

void PainterCanvas::setClip(const std::optional<QPainterPath>& clip) {
    painter_.setTransform(base_);
    painter_.setClipRect(visible_, Qt::ReplaceClip);
    if (clip)
        painter_.setClipPath(*clip, Qt::IntersectClip);
    clipped_ = clip.has_value();
}

void PainterCanvas::setCompositionMode(QPainter::CompositionMode mode) {
    painter_.setCompositionMode(mode);
    // Raster operations combine whole pixels: a smoothed edge or a blended
    // neighbour would change bits that the operation leaves alone.
    smoothing_ = mode == QPainter::CompositionMode_SourceOver;
    smooth(smoothing_);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform,
                           smoothing_ && hints_.testFlag(QPainter::SmoothPixmapTransform));
}

void PainterCanvas::smooth(bool on) {
    // The painter redoes its clip when the hint changes, so it changes only
    // when it must.
    on = on && hints_.testFlag(QPainter::Antialiasing);
    if (painter_.testRenderHint(QPainter::Antialiasing) != on)
        painter_.setRenderHint(QPainter::Antialiasing, on);
}

void PainterCanvas::drawPath(const QPainterPath& path, const QPen& pen, const QBrush& brush) {
    painter_.setTransform(base_);
    QPen p = pen;
    if (p.style() != Qt::SolidLine && p.style() != Qt::NoPen) {
        const QRectF r = path.controlPointRect();
        if (r.width() > kMaxDashedExtent || r.height() > kMaxDashedExtent)
            p.setStyle(Qt::SolidLine);
    }
    // Hairlines and straight-edged fills are drawn crisp, in whole pixels,
    // as on the device the picture was made for: a line at y covers the row
    // of pixels below y, and a rectangle covers exactly the pixels inside
    // it. Curves and wide pens stay smooth.
    const bool hairline = p.isCosmetic() && p.style() != Qt::NoPen;
    const bool widePen = !p.isCosmetic() && p.style() != Qt::NoPen;
    const bool curves = hasCurves(path);
    smooth(smoothing_ && !hairline && (widePen || curves));
    // Straight hairlines run between whole pixels. Over a fill they are
    // drawn after it, except under a raster operation, where fill and
    // outline must stay one pass.
    if (hairline && !curves && (brush.style() == Qt::NoBrush || smoothing_)) {
        if (brush.style() != Qt::NoBrush) {
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(brush);
            painter_.drawPath(path);
        }
        const QPainterPath snapped = snappedToPixels(path, base_);
        painter_.resetTransform();
        if (p.style() == Qt::SolidLine) {
            drawSolidHairline(painter_, snapped, p);
            return;
        }
        painter_.setPen(p);
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(snapped);
        return;
    }
    painter_.setPen(p);
    painter_.setBrush(brush);
    painter_.drawPath(path);
}

void PainterCanvas::drawText(const TextItem& item) {
    QTransform t = base_;
    t.translate(item.origin.x(), item.origin.y());
    if (item.angle != 0)
        t.rotate(item.angle);
    painter_.setTransform(t);
    smooth(smoothing_);
    painter_.setFont(item.font);
    painter_.setPen(item.color);
    if (item.advances.empty())
        painter_.drawText(QPointF(0, 0), item.text);
    else
        drawSpaced(painter_, item);
}

void PainterCanvas::drawImage(const QImage& image, const QRectF& source, const QRectF& dest,
                              const QTransform& destToTarget) {
    painter_.setTransform(destToTarget * base_);
    smooth(smoothing_);
    painter_.drawImage(dest, image, source);
}

void BoundsCanvas::add(const QRectF& r) {
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.width())
        || !std::isfinite(r.height()))
        return;
    bounds_ = bounds_.isNull() ? r : bounds_.united(r);
}

void BoundsCanvas::drawPath(const QPainterPath& path, const QPen& pen, const QBrush& brush) {
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
        return;
    QRectF r = path.controlPointRect();
    if (r.width() == 0 && r.height() == 0 && path.elementCount() < 2)
        return;
    if (pen.style() != Qt::NoPen) {
        const double w = std::max(1.0, pen.widthF()) / 2;
        r.adjust(-w, -w, w, w);
    }
    add(r);
}

void BoundsCanvas::drawText(const TextItem& item) {
    const QFontMetricsF fm(item.font);
    const QRectF box(0, -fm.ascent(), textWidth(item), fm.height());
    QTransform t;
    t.translate(item.origin.x(), item.origin.y());
    t.rotate(item.angle);
    add(t.mapRect(box));
}

void BoundsCanvas::drawImage(const QImage&, const QRectF&, const QRectF& dest, const QTransform& destToTarget) {
    add(destToTarget.mapRect(dest));
}

} // namespace gb::metafile
