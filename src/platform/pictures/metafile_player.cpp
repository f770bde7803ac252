// Shared playback: selected objects to pens, brushes and fonts; shapes,
// paths, text and bitmaps mapped onto the canvas.
#include "platform/pictures/metafile_player.h"

#include "platform/pictures/metafile_rop.h"

#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace gb::metafile {

namespace {

// Largest text drawn, in target pixels of the em, and most characters
// drawn from one record.
constexpr double kMaxFontPixels = 4096;
// Text() keeps at most this many characters, and ansiText() keeps twice as many bytes because a
// character can take two bytes.
constexpr qsizetype kMaxTextChars = 4096;
// Bitmaps from this many pixels up are decoded only for the rows a view
// shows, with a few rows to spare for smoothing.
constexpr std::int64_t kRowCutPixels = 256 * 1024;
// These rows go both above and below the span that bitmapRows() computes, before the span is
// clamped to the bitmap.
constexpr double kSpareRows = 2;
// Pens narrower than this many target pixels are drawn as hairlines.
constexpr double kHairlineLimit = 1.5;

// The length of the vector (dx, dy) after `t`, with translation cancelled out. For example, a
// transform that scales by 2 and rotates by 90 degrees gives 2 for (1, 0).
double axisScale(const QTransform& t, double dx, double dy) {
    const QPointF v = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
    return std::hypot(v.x(), v.y());
}

// A NaN or infinite coordinate fails here, so arcs and bitmaps with such boxes are skipped before
// any geometry is built.
bool finiteRect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// The pen with its colour put through `f`.
QPen mappedPen(const QPen& pen, BitTerm f) {
    // A NoPen is returned untouched. Otherwise the mapped colour gets its top byte set, so the pen
    // is always fully opaque.
    QPen out = pen;
    if (out.style() != Qt::NoPen)
        out.setColor(QColor(QRgb(0xFF000000u | f.apply(pen.color().rgb()))));
    return out;
}

// With neither flip, the image is returned as it is and no mirrored copy is made.
QImage mirrored(const QImage& image, bool horizontal, bool vertical) {
    if (!horizontal && !vertical)
        return image;
    return image.mirrored(horizontal, vertical);
}

} // namespace

// There are two limits, units of work and wall-clock time. The clock starts here, so time spent
// before playback counts too.
Budget::Budget(std::uint64_t units, qint64 milliseconds) : left_(units), milliseconds_(milliseconds) {
    timer_.start();
}

// Once exhausted, the budget stays exhausted and every later charge fails.
bool Budget::charge(std::uint64_t units) {
    if (exhausted_)
        return false;
    // A charge equal to what is left also exhausts the budget. For example, with 10 units left,
    // charging 10 returns false.
    if (units >= left_) {
        exhausted_ = true;
        return false;
    }
    left_ -= units;
    // Time is checked only after the units are taken, so a charge can pass the unit test and still
    // fail on time.
    if (timer_.elapsed() > milliseconds_)
        exhausted_ = true;
    return !exhausted_;
}

QColor colorFromRef(std::uint32_t ref, const std::vector<QRgb>& palette) {
    // A top byte of 1 marks a palette index in the low 16 bits. An index past the palette gives
    // black.
    if ((ref >> 24) == 1) {
        const std::uint32_t index = ref & 0xFFFF;
        return index < palette.size() ? QColor(palette[index]) : QColor(Qt::black);
    }
    // Every other top byte is read as a plain colour: red in the low byte, then green, then blue.
    // For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

Player::Player(DeviceContext& dc, Canvas& canvas, const QTransform& deviceToTarget, Budget& budget)
    : dc_(dc), canvas_(canvas), deviceToTarget_(deviceToTarget), budget_(budget) {}

// Builds the painter pen from the selected PenSpec. The logical width is scaled to target pixels,
// forced to at least 1, and capped at 1e5. For example, width 3 at scale 2 gives a 6-pixel
// geometric pen, while width 0.5 at scale 2 gives 1 and so a hairline.
QPen Player::makePen() const {
    const PenSpec& spec = dc_.state().pen;
    if (spec.isNull())
        return QPen(Qt::NoPen);
    // Only the horizontal axis sets the width, so a stretch along y alone leaves pen widths
    // unchanged.
    const double scale = axisScale(toTarget(), 1, 0);
    double width = spec.width * scale;
    if (!std::isfinite(width) || width < 1)
        width = 1;
    width = std::min(width, 1e5);
    // A pen of width 0, or one that maps to about a pixel, is a hairline:
    // one crisp pixel wide without end caps, dashed in pixels.
    if (width < kHairlineLimit) {
        // A cosmetic pen of width 1 stays one pixel wide under any painter transform, and its dash
        // lengths are in pen widths, so they are pixels here.
        QPen pen(spec.color, 1);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        // Only the low four bits are the style. PsSolid, PsInsideFrame and unknown values stay
        // solid, and PsNull was handled above.
        switch (spec.style & 0xF) {
        case PsDash: pen.setDashPattern({18, 6}); break;
        case PsDot: pen.setDashPattern({3, 3}); break;
        case PsDashDot: pen.setDashPattern({9, 6, 3, 6}); break;
        case PsDashDotDot: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
        default: break;
        }
        return pen;
    }
    QPen pen(spec.color, width);
    switch (spec.style & 0xF) {
    case PsDash: pen.setStyle(Qt::DashLine); break;
    case PsDot: pen.setStyle(Qt::DotLine); break;
    case PsDashDot: pen.setStyle(Qt::DashDotLine); break;
    case PsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    // Bits 0x0F00 choose the end cap: 0x100 gives square, 0x200 gives flat, and anything else,
    // including 0, gives round.
    switch (spec.style & 0xF00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    // Bits 0xF000 choose the join. A miter join takes the DC's miter limit, clamped to 1 through
    // 100.
    switch (spec.style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(std::clamp(dc_.state().miterLimit, 1.0, 100.0));
        break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

QBrush Player::makeBrush(const BrushSpec& spec) const {
    switch (spec.kind) {
    case BrushSpec::Null: return QBrush(Qt::NoBrush);
    case BrushSpec::Hatched: {
        // Hatch indices 0 through 5 map in this order. Any other index paints a solid fill in the
        // brush colour.
        static constexpr Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                    Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const Qt::BrushStyle style = spec.hatch >= 0 && spec.hatch < 6 ? styles[spec.hatch] : Qt::SolidPattern;
        return QBrush(spec.color, style);
    }
    case BrushSpec::Pattern:
        // The pattern is recoloured each time a brush is made: index 0 gets the text colour and
        // index 1 the background colour, as they are at that moment. The copy keeps the stored
        // pattern's own colour table unchanged.
        if (spec.monochrome && spec.pattern.format() == QImage::Format_Indexed8) {
            QImage bits = spec.pattern;
            bits.setColorTable({dc_.state().textColor.rgb(), dc_.state().bkColor.rgb()});
            return QBrush(bits);
        }
        // Other patterns are drawn as stored. A pattern brush with no image falls back to its
        // solid colour.
        if (!spec.pattern.isNull())
            return QBrush(spec.pattern);
        return QBrush(spec.color);
    case BrushSpec::Solid: break;
    }
    return QBrush(spec.color);
}

// The clip is pushed to the canvas only when the DC's clip generation has moved since the last
// push, or when text() has set a clip of its own. The clip is converted from device to target
// units on the way.
void Player::syncClip() {
    if (!clipForced_ && syncedClip_ == dc_.clipGeneration())
        return;
    syncedClip_ = dc_.clipGeneration();
    clipForced_ = false;
    std::optional<QPainterPath> clip = dc_.effectiveClip();
    if (clip)
        clip = deviceToTarget_.map(*clip);
    canvas_.setClip(clip);
}

// The clip is synced first. The composition mode is set only when it differs from the last one
// sent, which avoids redundant canvas state changes.
void Player::syncState(QPainter::CompositionMode mode) {
    syncClip();
    if (mode != syncedMode_) {
        canvas_.setCompositionMode(mode);
        syncedMode_ = mode;
    }
}

// Paints one target-space path under a ternary raster operation. Nothing is drawn when the
// operation keeps the destination, or when there is neither outline nor fill.
void Player::paintRop(const QPainterPath& target, const QPen& pen, const QBrush& brush, std::uint8_t rop) {
    if (rop == kRopDestination || (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush))
        return;
    if (rop == kRopPatternCopy) {
        syncState(QPainter::CompositionMode_SourceOver);
        canvas_.drawPath(target, pen, brush);
        return;
    }
    // The rest of this method builds the result per pixel as (destination AND c) XOR a, where c
    // and a come from the source colour through the operation's terms.
    const RopTerms t = ropTerms(rop);
    // Without the destination, the result depends only on the source, so the colours are mapped
    // through `a` and drawn over normally.
    if (!t.usesDestination()) {
        syncState(QPainter::CompositionMode_SourceOver);
        canvas_.drawPath(target, mappedPen(pen, t.a), mapBrush(brush, t.a));
        return;
    }
    // The fill and the outline each go through the operation once; an XOR
    // drawn with both in one pass would cancel where they overlap.
    const std::array<std::pair<QPen, QBrush>, 2> parts = {
        std::pair(QPen(Qt::NoPen), brush), std::pair(pen, QBrush(Qt::NoBrush))};
    // The fill pass comes first and the outline pass second. Either part is skipped when it draws
    // nothing.
    for (const auto& [partPen, partBrush] : parts) {
        if (partPen.style() == Qt::NoPen && partBrush.style() == Qt::NoBrush)
            continue;
        // Bitwise operations need opaque pixels: where the picture is drawn
        // over nothing, the ground counts as white, as on a blank page.
        syncState(QPainter::CompositionMode_DestinationOver);
        // The part's shape goes underneath the existing pixels with a white brush, so transparent
        // areas count as white for the AND and XOR passes that follow.
        canvas_.drawPath(target, mappedPen(partPen, kAllOnes),
                         partBrush.style() == Qt::NoBrush ? partBrush : QBrush(Qt::white));
        // ANDing with all ones would leave the destination as it is, so that pass is skipped.
        if (!t.c.isOnes()) {
            syncState(QPainter::RasterOp_SourceAndDestination);
            canvas_.drawPath(target, mappedPen(partPen, t.c), mapBrush(partBrush, t.c));
        }
        // XORing with zero would change nothing, so that pass is skipped.
        if (!t.a.isZero()) {
            syncState(QPainter::RasterOp_SourceXorDestination);
            canvas_.drawPath(target, mappedPen(partPen, t.a), mapBrush(partBrush, t.a));
        }
    }
}

// The ROP2 mix mode becomes a ternary operation, and the fill rule follows the DC's poly fill
// mode.
void Player::paintTarget(QPainterPath target, const QPen& pen, const QBrush& brush, bool hatchBackground) {
    const std::uint8_t rop = ropFromRop2(dc_.state().rop2);
    target.setFillRule(dc_.state().windingFill ? Qt::WindingFill : Qt::OddEvenFill);
    // Under an opaque background, a hatched fill first paints the background colour with the same
    // operation, so the gaps between hatch lines show that colour.
    if (hatchBackground && brush.style() != Qt::NoBrush && dc_.state().opaqueBackground)
        paintRop(target, QPen(Qt::NoPen), QBrush(dc_.state().bkColor), rop);
    paintRop(target, pen, brush, rop);
}

// Elements are charged plus one, so even an empty path costs something.
void Player::shape(const QPainterPath& logical, bool fill, bool stroke) {
    if (!budget_.charge(std::uint64_t(logical.elementCount()) + 1))
        return;
    // Inside a path bracket, the shape is only collected, in device units. Ending the figure makes
    // the next line start a new subpath.
    if (pathOpen_) {
        path_.addPath(dc_.logicalToDevice().map(logical));
        figureOpen_ = false;
        return;
    }
    deviceShape(dc_.logicalToDevice().map(logical), fill, stroke);
}

// A hatch background is requested only when the shape is filled with a hatched brush.
void Player::deviceShape(const QPainterPath& device, bool fill, bool stroke) {
    const BrushSpec& b = dc_.state().brush;
    paintTarget(deviceToTarget_.map(device), stroke ? makePen() : QPen(Qt::NoPen),
                fill ? makeBrush(b) : QBrush(Qt::NoBrush), fill && b.kind == BrushSpec::Hatched);
}

// The given brush is used instead of the selected one, and no outline is drawn.
void Player::fillDevice(const QPainterPath& device, const BrushSpec& brush) {
    paintTarget(deviceToTarget_.map(device), QPen(Qt::NoPen), makeBrush(brush), brush.kind == BrushSpec::Hatched);
}

// Ending the figure makes the next line inside a path begin with a move to this point.
void Player::moveTo(QPointF logical) {
    dc_.state().currentPosition = logical;
    figureOpen_ = false;
}

void Player::lineTo(QPointF logical) {
    polylineTo({logical});
}

// Draws from the current position through each point, then leaves the current position at the last
// point in logical units. For example, from (0,0) through (10,0) and (10,10), the position becomes
// (10,10).
void Player::polylineTo(const std::vector<QPointF>& logical) {
    if (logical.empty() || !budget_.charge(logical.size()))
        return;
    const QTransform t = dc_.logicalToDevice();
    if (pathOpen_) {
        // A new figure also starts when the path is still empty.
        if (!figureOpen_ || path_.elementCount() == 0) {
            path_.moveTo(t.map(dc_.state().currentPosition));
            figureOpen_ = true;
        }
        for (const QPointF& p : logical)
            path_.lineTo(t.map(p));
    } else {
        QPainterPath line(dc_.state().currentPosition);
        for (const QPointF& p : logical)
            line.lineTo(p);
        deviceShape(t.map(line), false, true);
    }
    dc_.state().currentPosition = logical.back();
}

void Player::polyBezierTo(const std::vector<QPointF>& logical) {
    // The count is rounded down to a multiple of three, and leftover points are ignored. For
    // example, 7 points make two curves, and the position becomes the sixth point.
    const std::size_t n = logical.size() / 3 * 3;
    if (n == 0 || !budget_.charge(n))
        return;
    const QTransform t = dc_.logicalToDevice();
    QPainterPath curve(dc_.state().currentPosition);
    for (std::size_t i = 0; i < n; i += 3)
        curve.cubicTo(logical[i], logical[i + 1], logical[i + 2]);
    if (pathOpen_) {
        if (!figureOpen_ || path_.elementCount() == 0) {
            path_.moveTo(t.map(dc_.state().currentPosition));
            figureOpen_ = true;
        }
        for (std::size_t i = 0; i < n; i += 3)
            path_.cubicTo(t.map(logical[i]), t.map(logical[i + 1]), t.map(logical[i + 2]));
    } else {
        deviceShape(t.map(curve), false, true);
    }
    dc_.state().currentPosition = logical[n - 1];
}

QPainterPath Player::arcPath(const QRectF& boxIn, QPointF start, QPointF end, ArcKind kind) const {
    // A normalized box with no area, or one that is not finite, gives an empty path, and callers
    // treat that as nothing to draw.
    const QRectF box = boxIn.normalized();
    QPainterPath path;
    if (box.width() <= 0 || box.height() <= 0 || !finiteRect(box))
        return path;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // Gives a point's angle on the ellipse in degrees, counter-clockwise from the right, with y
    // negated for the downward axis. For box (0,0,20,10), the point (20,5) gives 0 and (10,0)
    // gives 90.
    auto angleOf = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / std::numbers::pi;
    };
    const double a0 = angleOf(start);
    const double a1 = angleOf(end);
    // The sweep lands in (0, 360], so equal start and end points make a full ellipse.
    double sweep = a1 - a0;
    while (sweep <= 0)
        sweep += 360;
    // Arcs run counter-clockwise as seen on the device; a mapping that
    // mirrors the picture turns them round in logical space.
    const bool mirrored = dc_.logicalToDevice().determinant() < 0;
    // When clockwise is wanted as seen on the device, the sweep turns negative. For example, 90
    // becomes -270.
    if (mirrored != dc_.state().clockwiseArcs)
        sweep -= 360;
    // A full 360 turned clockwise reaches 0 here, and it is kept as a full ellipse run clockwise.
    if (sweep == 0)
        sweep = -360;
    switch (kind) {
    case ArcKind::Arc:
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        break;
    // A pie joins both arc ends to the centre.
    case ArcKind::Pie:
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        break;
    // A chord closes the arc with a straight line between its ends.
    case ArcKind::Chord:
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        break;
    }
    return path;
}

// A straight line runs from the current position to the arc's start, then the arc follows. The
// current position moves to the arc's end. An empty arc draws nothing and leaves the position
// unchanged.
void Player::arcTo(const QRectF& box, QPointF start, QPointF end) {
    const QPainterPath arc = arcPath(box, start, end, ArcKind::Arc);
    if (arc.elementCount() == 0)
        return;
    QPainterPath line(dc_.state().currentPosition);
    line.connectPath(arc);
    const QTransform t = dc_.logicalToDevice();
    if (pathOpen_) {
        if (!figureOpen_ || path_.elementCount() == 0) {
            path_.moveTo(t.map(dc_.state().currentPosition));
            figureOpen_ = true;
        }
        path_.connectPath(t.map(arc));
    } else {
        deviceShape(t.map(line), false, true);
    }
    dc_.state().currentPosition = arc.currentPosition();
}

// Any path collected before is dropped, even if it was never painted.
void Player::beginPath() {
    path_ = QPainterPath();
    pathOpen_ = true;
    figureOpen_ = false;
}

void Player::abortPath() {
    path_ = QPainterPath();
    pathOpen_ = false;
    figureOpen_ = false;
}

// Outside a bracket, or with an empty path, this does nothing.
void Player::closeFigure() {
    if (pathOpen_ && path_.elementCount() > 0) {
        path_.closeSubpath();
        figureOpen_ = false;
    }
}

void Player::paintPath(bool fill, bool stroke) {
    if (pathOpen_) // painting an unfinished path does nothing
        return;
    // The path is consumed even when the budget refuses to paint it.
    if (budget_.charge(std::uint64_t(path_.elementCount()) + 1)) {
        QPainterPath p = path_;
        if (fill) {
            // Filling closes every figure.
            QPainterPath closed;
            closed.addPath(p);
            p = closed;
        }
        deviceShape(p, fill, stroke);
    }
    path_ = QPainterPath();
}

// The finished path, already in device units, is combined into the clip with the RGN_ mode and the
// DC's fill rule, and is then used up.
void Player::clipToPath(int mode) {
    if (pathOpen_)
        return;
    QPainterPath p = path_;
    p.setFillRule(dc_.state().windingFill ? Qt::WindingFill : Qt::OddEvenFill);
    dc_.combineClip(p, mode);
    path_ = QPainterPath();
}

// The path is replaced by the outline of its stroke. The width is the pen width mapped along
// device x, at least 1.
void Player::widenPath() {
    if (pathOpen_ || path_.isEmpty())
        return;
    QPainterPathStroker stroker;
    const PenSpec& pen = dc_.state().pen;
    stroker.setWidth(std::max(1.0, pen.width * axisScale(dc_.logicalToDevice(), 1, 0)));
    path_ = stroker.createStroke(path_);
}

// Sets `*emOut` to the em in target pixels, unrounded, so text() can skip text too small to see.
// The font itself gets at least 1 pixel.
QFont Player::makeFont(double* emOut) const {
    const FontSpec& spec = dc_.state().font;
    const QTransform t = toTarget();
    const double yScale = axisScale(t, 0, 1);
    // An empty face falls back to Arial with a sans-serif hint.
    QFont font(spec.face.isEmpty() ? QStringLiteral("Arial") : spec.face);
    font.setStyleHint(QFont::SansSerif);
    // Symbol font text is mapped to Unicode, so faces that have those
    // characters draw it: a text face with Greek and mathematical signs for
    // Symbol (then DejaVu Sans, whose bracket and brace pieces reach their
    // neighbours when stacked, before Symbola's shorter ones), a face with
    // the dingbat and arrow blocks for the others.
    switch (symbolFontOf(spec.face)) {
    case SymbolFont::None: break;
    case SymbolFont::Symbol:
        font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Sans"), QStringLiteral("Symbola")});
        font.setStyleHint(QFont::Serif);
        break;
    default:
        font.setFamilies({QStringLiteral("Symbola"), QStringLiteral("DejaVu Sans")});
        break;
    }
    // Without hinting, glyphs are not snapped to the pixel grid, so widths scale evenly with size.
    font.setHintingPreference(QFont::PreferNoHinting);
    double em;
    // A negative height is the em itself. For example, -12 at y scale 2 gives 24 pixels.
    if (spec.height < 0) {
        em = -double(spec.height) * yScale;
    } else if (spec.height > 0) {
        // A positive height is the cell (ascent + descent); the em is smaller.
        font.setPixelSize(256);
        // The cell-to-em ratio is measured at 256 pixels. If the cell there is 300, a height of 30
        // at scale 1 gives an em of 25.6.
        const QFontMetricsF fm(font);
        const double cell = fm.ascent() + fm.descent();
        em = spec.height * yScale * (cell > 0 ? 256 / cell : 1);
    } else {
        // A zero height gives 16 device units.
        em = 16 * axisScale(deviceToTarget_, 0, 1);
    }
    if (!std::isfinite(em))
        em = 0;
    // The cap keeps huge fonts from costing too much to render.
    em = std::min(em, kMaxFontPixels);
    *emOut = em;
    font.setPixelSize(std::max(1, int(std::lround(em))));
    // A weight of 0 keeps the font's default weight. Other weights are clamped to 1 through 1000.
    if (spec.weight > 0)
        font.setWeight(QFont::Weight(std::clamp(spec.weight, 1, 1000)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    // The stretch percentage makes the average character width match the requested width. For
    // example, wanted 10 and natural 8 give 125.
    if (spec.width > 0 && em >= 1) {
        const double wanted = spec.width * axisScale(t, 1, 0);
        const double natural = QFontMetricsF(font).averageCharWidth();
        if (natural > 0 && std::isfinite(wanted))
            font.setStretch(std::clamp(int(std::lround(100 * wanted / natural)), 1, 4000));
    }
    return font;
}

void Player::ansiText(QPointF reference, Bytes bytes, std::vector<double> dx, std::uint32_t options,
                      const std::optional<QRectF>& rect) {
    // Only the characters drawn are decoded (two bytes at most each).
    const std::size_t most = 2 * std::size_t(kMaxTextChars);
    // Bytes and widths are trimmed before decoding, since text() would drop anything past the
    // character limit anyway.
    if (bytes.size() > most)
        bytes = bytes.first(most);
    if (dx.size() > most)
        dx.resize(most);
    // A symbol font's bytes are its own codes, whatever set it names.
    const FontSpec& font = dc_.state().font;
    // Symbol faces force the symbol charset, so their bytes keep their own codes.
    const int charset = symbolFontOf(font.face) != SymbolFont::None ? kSymbolCharset : font.charset;
    text(reference, decodeCharsetText(bytes, charset), std::move(dx), options, rect);
}

void Player::text(QPointF reference, SourceText chars, std::vector<double> dx, std::uint32_t options,
                  const std::optional<QRectF>& rect) {
    // Each character costs 4 units, plus 1 for the record.
    if (!budget_.charge(std::uint64_t(chars.size()) * 4 + 1))
        return;
    // Widths come one per code byte, so after trimming characters they are cut to the bytes the
    // kept characters use.
    if (chars.size() > std::size_t(kMaxTextChars)) {
        chars.resize(std::size_t(kMaxTextChars));
        std::size_t codes = 0;
        for (const CodedChar& c : chars)
            codes += c.bytes;
        if (dx.size() > codes)
            dx.resize(codes);
    }
    const DcState& st = dc_.state();
    const QTransform t = toTarget();
    // These are the ETO_OPAQUE and ETO_CLIPPED option bits.
    constexpr std::uint32_t kOpaque = 2, kClipped = 4;
    // These are TA_ alignment bits. Mask 6 gives left (0), right (2) or centre (6), and mask 24
    // gives top (0), bottom (8) or baseline (24).
    constexpr std::uint32_t kUpdateCp = 1, kRight = 2, kCenter = 6, kBottom = 8, kBaseline = 24;

    // The opaque rectangle is painted even when there are no characters.
    if (rect && (options & kOpaque)) {
        QPainterPath box;
        box.addRect(rect->normalized());
        paintTarget(t.map(box), QPen(Qt::NoPen), QBrush(st.bkColor), false);
    }
    if (chars.empty())
        return;

    // With TA_UPDATECP, the record's reference point is ignored and the current position is used
    // instead.
    const bool useCp = (st.textAlign & kUpdateCp) != 0;
    if (useCp)
        reference = st.currentPosition;

    double em = 0;
    TextItem item;
    item.font = makeFont(&em);
    mapSymbolCodes(chars, symbolFontOf(st.font.face));
    item.text = textString(chars);
    item.color = st.textColor;

    // Baseline direction: the escapement, turned with any world rotation.
    const QPointF xAxis = t.map(QPointF(1, 0)) - t.map(QPointF(0, 0));
    const double xScale = std::hypot(xAxis.x(), xAxis.y());
    const QTransform& w = st.world;
    // The world rotation is read from the transform's first column.
    const double worldAngle = std::atan2(w.m12(), w.m11()) * 180 / std::numbers::pi;
    // The escapement turns counter-clockwise as seen on the device, unless
    // the mapping mirrors one axis: then it turns clockwise, so a title at
    // 270 degrees beside a chart whose y axis points up reads upwards. The
    // glyphs themselves are never mirrored.
    const double escapement = st.font.escapement / 10.0;
    // Target y points down. With escapement 900, no world rotation and no mirroring, the angle is
    // -90, which runs upward on screen.
    item.angle = worldAngle - (dc_.logicalToDevice().determinant() < 0 ? -escapement : escapement);

    // Explicit widths override the font's advances. Otherwise the character extra is added to each
    // advance in target pixels.
    if (!dx.empty()) {
        item.advances = unitAdvances(chars, dx);
        for (double& d : item.advances)
            d *= xScale;
    } else if (st.textCharExtra != 0) {
        const QFontMetricsF fm(item.font);
        for (QChar c : item.text)
            item.advances.push_back(fm.horizontalAdvance(c) + st.textCharExtra * xScale);
    }
    const double width = textWidth(item);
    const QFontMetricsF fm(item.font);

    double along = 0, down = 0;
    // Right alignment moves the origin back by the whole width, and centre alignment by half.
    switch (st.textAlign & kCenter) {
    case kRight: along = -width; break;
    case kCenter: along = -width / 2; break;
    default: break;
    }
    // The origin sits on the baseline. Top alignment drops it by the ascent, and bottom alignment
    // raises it by the descent.
    switch (st.textAlign & kBaseline) {
    case kBaseline: break;
    case kBottom: down = -fm.descent(); break;
    default: down = fm.ascent(); break;
    }
    const double rad = item.angle * std::numbers::pi / 180;
    const QPointF u(std::cos(rad), std::sin(rad));
    const QPointF n(-std::sin(rad), std::cos(rad));
    const QPointF p = t.map(reference);
    item.origin = p + u * along + n * down;

    if (useCp && xScale > 0) {
        // The text runs rightwards on the device, which is leftwards in
        // logical units when the mapping mirrors x.
        const double advance = (st.textAlign & kCenter) == kRight ? -width : width;
        // The position advances by the width in logical units. Right-aligned text moves it
        // leftwards.
        const double logicalX = xAxis.x() < 0 ? -advance / xScale : advance / xScale;
        dc_.state().currentPosition = reference + QPointF(logicalX, 0);
    }
    // The current position and any opaque rectangle are already done at this point, so only the
    // glyphs are skipped here.
    if (em < 0.5 || !std::isfinite(item.origin.x()) || !std::isfinite(item.origin.y()))
        return;

    // The background box runs from the ascent above the baseline to the descent below, turned with
    // the text.
    if (st.opaqueBackground && !(options & kOpaque)) {
        QPainterPath box;
        box.addRect(QRectF(0, -fm.ascent(), width, fm.ascent() + fm.descent()));
        QTransform bt;
        bt.translate(item.origin.x(), item.origin.y());
        bt.rotate(item.angle);
        paintTarget(bt.map(box), QPen(Qt::NoPen), QBrush(st.bkColor), false);
    }

    syncState(QPainter::CompositionMode_SourceOver);
    // The temporary clip is the rectangle intersected with the DC clip. Forcing the next sync puts
    // the DC clip back, even though its generation has not moved.
    if (rect && (options & kClipped)) {
        QPainterPath clip;
        clip.addPolygon(t.map(QPolygonF(rect->normalized())));
        std::optional<QPainterPath> current = dc_.effectiveClip();
        if (current)
            clip = clip.intersected(deviceToTarget_.map(*current));
        canvas_.setClip(clip);
        canvas_.drawText(item);
        clipForced_ = true;
        syncClip();
        return;
    }
    canvas_.drawText(item);
}

// Gives the source rows worth decoding, or nothing when nothing would show.
std::optional<RowSpan> Player::bitmapRows(QSize size, const QRectF& source, const QRectF& dest) {
    if (size.isEmpty() || !finiteRect(dest) || dest.width() == 0 || dest.height() == 0)
        return std::nullopt;
    // One unit is charged per 64 pixels. For example, 1024 by 1024 costs 16385.
    if (!budget_.charge(std::uint64_t(size.width()) * std::uint64_t(size.height()) / 64 + 1))
        return std::nullopt;
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    QRectF src = source.normalized();
    if (src.isEmpty())
        src = whole;
    src = src.intersected(whole);
    if (src.isEmpty())
        return std::nullopt;
    // A canvas that reports no visible area gets every row.
    const RowSpan all{0, size.height()};
    const std::optional<QRectF> visible = canvas_.visibleArea();
    if (!visible)
        return all;
    const QRectF box = dest.normalized();
    const QTransform t = toTarget();
    // A pixel to spare around the visible part for smoothing and rounding.
    const QRectF shown = t.mapRect(box).intersected(visible->adjusted(-2, -2, 2, 2));
    if (shown.isEmpty())
        return std::nullopt;
    // Smaller bitmaps, and views that cannot be inverted, decode whole.
    if (std::int64_t(size.width()) * size.height() < kRowCutPixels || !t.isInvertible())
        return all;
    // The shown part as a share of the destination's height, then as rows
    // of the source, turned over when the destination is.
    const QRectF part = t.inverted().mapRect(shown).intersected(box);
    // For example, with a box from 0 to 100 and a shown part from 25 to 50, a 400-row source gives
    // rows 98 through 202 once the spare rows are added.
    double from = (part.top() - box.top()) / box.height();
    double to = (part.bottom() - box.top()) / box.height();
    // A flipped destination mirrors the share: 0.25 to 0.5 becomes 0.5 to 0.75.
    if (dest.height() < 0)
        std::tie(from, to) = std::pair(1 - to, 1 - from);
    const double top = std::floor(src.top() + from * src.height()) - kSpareRows;
    const double bottom = std::ceil(src.top() + to * src.height()) + kSpareRows;
    if (part.isEmpty() || !std::isfinite(top) || !std::isfinite(bottom))
        return all;
    const RowSpan rows{int(std::clamp(top, 0.0, double(size.height()))),
                       int(std::clamp(bottom, 0.0, double(size.height())))};
    // If clamping leaves no rows, every row is decoded instead.
    if (rows.first >= rows.last)
        return all;
    return rows;
}

// Operations that do not read the source are handed to patBlt(). A negative destination width or
// height mirrors the picture.
void Player::bitmap(const DibImage& dib, QRectF source, QRectF dest, std::uint32_t rop) {
    const std::uint8_t code = ropByte(rop);
    const RopTerms t = ropTerms(code);
    if (!t.usesSource()) {
        patBlt(dest, rop);
        return;
    }
    const QImage& image = dib.image;
    if (image.isNull() || !finiteRect(dest) || dest.width() == 0 || dest.height() == 0)
        return;
    const bool flipX = dest.width() < 0, flipY = dest.height() < 0;
    dest = dest.normalized();
    QRectF src = source.normalized();
    // The image may hold only rows from firstRow onward, so the bounds use the full DIB height.
    // For example, with height 1000, firstRow 300 and 200 rows held, the source shifts up by 300.
    const QRectF whole(0, 0, image.width(), std::max(dib.height, dib.firstRow + image.height()));
    if (src.isEmpty())
        src = whole;
    src = src.intersected(whole);
    if (src.isEmpty())
        return;
    // Into the coordinates of the rows at hand; a source reaching past them
    // is trimmed by the painter, together with its part of the destination.
    src.translate(0, -dib.firstRow);
    QImage img = mirrored(image, flipX, flipY);
    // After the image is mirrored, the source is reflected to match. For example, at width 100, x
    // 10 to 30 becomes 70 to 90.
    if (flipX)
        src.moveLeft(image.width() - src.right());
    if (flipY)
        src.moveTop(image.height() - src.bottom());

    if (code == kRopSourceCopy) {
        syncState(QPainter::CompositionMode_SourceOver);
        canvas_.drawImage(img, src, dest, toTarget());
        return;
    }
    // The brush takes part as one colour.
    const QRgb p = patternColor();
    // The final XOR pass draws `x`, so the result is (destination AND the image through c and e)
    // XOR `x`.
    const QImage x = mapPixels(img, t.a.apply(p), t.b.apply(p));
    if (!t.usesDestination()) {
        syncState(QPainter::CompositionMode_SourceOver);
        canvas_.drawImage(x, src, dest, toTarget());
        return;
    }
    // The white ground beneath the existing pixels makes transparent areas count as white for the
    // passes that follow.
    QPainterPath box;
    box.addRect(dest);
    syncState(QPainter::CompositionMode_DestinationOver);
    canvas_.drawPath(toTarget().map(box), QPen(Qt::NoPen), QBrush(Qt::white));
    if (!t.c.isOnes() || !t.e.isZero()) {
        syncState(QPainter::RasterOp_SourceAndDestination);
        canvas_.drawImage(mapPixels(img, t.c.apply(p), t.e.apply(p)), src, dest, toTarget());
    }
    if (!t.a.isZero() || !t.b.isZero()) {
        syncState(QPainter::RasterOp_SourceXorDestination);
        canvas_.drawImage(x, src, dest, toTarget());
    }
}

// Stands for the whole brush as one colour. A pattern gives its top-left pixel after monochrome
// recolouring, a null brush gives black, and any other brush gives its colour.
QRgb Player::patternColor() const {
    const BrushSpec& b = dc_.state().brush;
    if (b.kind == BrushSpec::Pattern && !b.pattern.isNull()) {
        const QBrush brush = makeBrush(b);
        if (brush.style() == Qt::TexturePattern && !brush.textureImage().isNull())
            return brush.textureImage().pixel(0, 0);
    }
    return b.kind == BrushSpec::Null ? qRgb(0, 0, 0) : b.color.rgb();
}

// Fills a logical rectangle under a 32-bit raster operation, using only its operation byte.
void Player::patBlt(const QRectF& logical, std::uint32_t rop) {
    std::uint8_t code = ropByte(rop);
    const RopTerms t = ropTerms(code);
    // Without a source bitmap, an operation that wants one paints the brush.
    if (t.usesSource())
        code = kRopPatternCopy;
    const BrushSpec& b = dc_.state().brush;
    const bool usesPattern = code == kRopPatternCopy || t.usesPattern();
    // An operation that reads the brush paints nothing when the brush is null.
    if (usesPattern && b.kind == BrushSpec::Null)
        return;
    // A black brush only carries the shape for operations that ignore the brush. The operation's
    // terms decide the colour.
    QPainterPath box;
    box.addRect(logical.normalized());
    const QPainterPath target = toTarget().map(box);
    // Operations that ignore the brush still need one to paint with.
    const QBrush brush = usesPattern ? makeBrush(b) : QBrush(Qt::black);
    // A hatched brush under an opaque background gets the background colour first, with the same
    // operation.
    if (usesPattern && b.kind == BrushSpec::Hatched && dc_.state().opaqueBackground)
        paintRop(target, QPen(Qt::NoPen), QBrush(dc_.state().bkColor), code);
    paintRop(target, QPen(Qt::NoPen), brush, code);
}

} // namespace gb::metafile
