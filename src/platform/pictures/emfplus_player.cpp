// EMF+ records: 16-bit type and flags, a 32-bit size and data size, then
// the data, packed inside EMF comments that start with "EMF+". Objects
// (brushes, pens, paths, images, fonts) live in a table of 64 slots.
#include "platform/pictures/emfplus_player.h"

#include "platform/pictures/emfplus_objects.h"

#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <variant>

namespace gb::metafile {

namespace {

using namespace emfplus;

enum PlusType : std::uint16_t {
    Header = 0x4001, EndOfFile = 0x4002, Object = 0x4008, Clear = 0x4009, FillRects = 0x400A,
    DrawRects = 0x400B, FillPolygon = 0x400C, DrawLines = 0x400D, FillEllipse = 0x400E, DrawEllipse = 0x400F,
    FillPie = 0x4010, DrawPie = 0x4011, DrawArc = 0x4012, FillPath = 0x4014, DrawPath = 0x4015,
    DrawBeziers = 0x4019, DrawImage = 0x401A, DrawImagePoints = 0x401B, DrawString = 0x401C, Save = 0x4025,
    Restore = 0x4026, BeginContainer = 0x4027, BeginContainerNoParams = 0x4028, EndContainer = 0x4029,
    SetWorldTransform = 0x402A, ResetWorldTransform = 0x402B, MultiplyWorldTransform = 0x402C,
    TranslateWorldTransform = 0x402D, ScaleWorldTransform = 0x402E, RotateWorldTransform = 0x402F,
    SetPageTransform = 0x4030, ResetClip = 0x4031, SetClipRect = 0x4032, SetClipPath = 0x4033,
};

// The EMF record type of a comment; only comments can carry EMF+ records.
constexpr std::uint32_t kEmfComment = 70;
constexpr std::uint32_t kEmfPlusTag = 0x2B464D45u; // "EMF+"
// Record flags.
constexpr std::uint16_t kColorGiven = 0x8000; // a colour instead of a brush object
// Shares its bit with kColorGiven; which meaning applies depends on the record type. kAppend and
// kClosed share a bit in the same way.
constexpr std::uint16_t kContinued = 0x8000;  // an object continued in the next record
constexpr std::uint16_t kCompressed = 0x4000; // 16-bit integer coordinates
constexpr std::uint16_t kAppend = 0x2000;     // a transform applied after the world transform
constexpr std::uint16_t kClosed = 0x2000;     // lines that close their figure
constexpr std::uint16_t kRelative = 0x0800;   // points relative to the previous one

// Object ids come from the low byte of the record flags; ids 64 and above are ignored.
constexpr std::size_t kObjectSlots = 64;

struct PlusRecord {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    Bytes data;
};

// Calls `f` with each EMF+ record of the comments, in order, until it
// returns false. A record that does not fit its comment ends that comment.
template <class F> void forEachPlusRecord(const EmfFile& file, Bytes bytes, F&& f) {
    // The comment's data size and tag follow the record's type and size, and the EMF+ records
    // begin 16 bytes into the record.
    for (const EmfRecord& rec : file.records) {
        if (rec.type != kEmfComment || rec.size < 16)
            continue;
        ByteReader c(bytes.subspan(rec.offset, rec.size), 8);
        const std::uint32_t dataSize = c.u32();
        // The data size counts the four-byte tag, which is why dataSize - 4 bytes are read below.
        // Because rec.size is at least 16, rec.size - 12 cannot wrap.
        if (c.u32() != kEmfPlusTag || !c.ok() || dataSize < 4 || dataSize > rec.size - 12)
            continue;
        ByteReader r(bytes.subspan(std::size_t(rec.offset) + 16, dataSize - 4));
        while (r.remaining() >= 12) {
            PlusRecord plus;
            plus.type = r.u16();
            plus.flags = r.u16();
            const std::uint32_t size = r.u32();
            const std::uint32_t length = r.u32();
            // Size counts the 12-byte header, and the data length must fit inside it. A record
            // that overruns ends only this comment, and the next comment is tried.
            if (size < 12 || length > size - 12 || size - 12 > r.remaining())
                break;
            plus.data = r.take(length);
            // Padding after the data is skipped. For example size 20 with length 6 takes 6 bytes
            // and skips 2.
            r.skip(size - 12 - length);
            if (!f(plus))
                return;
        }
    }
}

// Records that paint something; used by emfPlusDraws to tell whether the EMF+ part draws at all.
bool isDrawing(std::uint16_t type) {
    switch (type) {
    case Clear: case FillRects: case DrawRects: case FillPolygon: case DrawLines: case FillEllipse:
    case DrawEllipse: case FillPie: case DrawPie: case DrawArc: case FillPath: case DrawPath: case DrawBeziers:
    case DrawImage: case DrawImagePoints: case DrawString: return true;
    default: return false;
    }
}

std::optional<QTransform> readMatrix(ByteReader& r) {
    double m[6];
    // The six floats are read in QTransform's m11, m12, m21, m22, dx, dy order. Values that are
    // not finite, or are larger than 1e12, reject the matrix.
    for (double& v : m) {
        v = r.f32();
        if (!std::isfinite(v) || std::abs(v) > 1e12)
            return std::nullopt;
    }
    if (!r.ok())
        return std::nullopt;
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Device pixels per unit of a GDI+ unit (world, display and pixel units
// count as pixels).
double unitPixels(std::uint32_t unit, double dpi) {
    switch (unit) {
    // For example, at 96 dpi one point is 96 / 72 ≈ 1.333 pixels.
    case 3: return dpi / 72;  // point
    case 4: return dpi;       // inch
    case 5: return dpi / 300; // document
    case 6: return dpi / 25.4;
    default: return 1;
    }
}

// The drawing state that Save and BeginContainer copy and that Restore and EndContainer bring
// back. The clip is kept in reference device pixels, so later changes to the world transform do
// not move it.
struct PlusState {
    QTransform world;
    std::uint32_t pageUnit = 2; // pixels
    double pageScale = 1;
    std::optional<QPainterPath> clip; // reference device pixels
};

class PlusPlayer {
public:
    PlusPlayer(const EmfFile& file, Bytes bytes, const QRectF& frame, Canvas& canvas, const QTransform& deviceToTarget,
               Budget& budget)
        : file_(file), bytes_(bytes), frame_(frame), canvas_(canvas), deviceToTarget_(deviceToTarget),
          budget_(budget) {
        // The reference device's resolution comes from its size in pixels and millimetres. For
        // example 1920 pixels over 508 mm gives 1920 × 25.4 / 508 = 96 dpi. When a size is
        // missing, the picture's own dpi is used instead.
        if (file.devicePixelsX > 0 && file.deviceMillimetersX > 0 && file.devicePixelsY > 0
            && file.deviceMillimetersY > 0) {
            deviceDpiX_ = file.devicePixelsX * 25.4 / file.deviceMillimetersX;
            deviceDpiY_ = file.devicePixelsY * 25.4 / file.deviceMillimetersY;
        }
    }

    void run() {
        forEachPlusRecord(file_, bytes_, [this](const PlusRecord& rec) {
            // Each record costs one budget unit, so playback stops when the budget runs out or at
            // the end-of-file record.
            if (!budget_.charge(1) || rec.type == EndOfFile)
                return false;
            record(rec);
            return true;
        });
    }

private:
    // World units to reference device pixels: the world transform, then the
    // page unit and scale at the picture's resolution, then from the
    // picture's pixels to the reference device's.
    QTransform worldToDevice() const {
        // Worked example: page unit 3 (points) with scale 1, at 96 dpi on a 96 dpi device, gives
        // sx = 96 / 72 ≈ 1.333. The transforms use row vectors, so the world transform is applied
        // first.
        const double sx = state_.pageScale * unitPixels(state_.pageUnit, dpiX_) * deviceDpiX() / dpiX_;
        const double sy = state_.pageScale * unitPixels(state_.pageUnit, dpiY_) * deviceDpiY() / dpiY_;
        return state_.world * QTransform::fromScale(sx, sy);
    }
    double deviceDpiX() const { return deviceDpiX_ > 0 ? deviceDpiX_ : dpiX_; }
    double deviceDpiY() const { return deviceDpiY_ > 0 ? deviceDpiY_ : dpiY_; }
    QTransform worldToTarget() const { return worldToDevice() * deviceToTarget_; }

    const PlusObject* object(std::uint32_t id) const { return id < kObjectSlots ? &objects_[id] : nullptr; }
    template <class T> const T* get(std::uint32_t id) const {
        const PlusObject* o = object(id);
        return o ? std::get_if<T>(o) : nullptr;
    }
    // A brush given as a colour (when the record says so) or as an object.
    std::optional<PlusBrush> brush(std::uint16_t flags, std::uint32_t value) const {
        // With the flag set, value is the colour itself; otherwise it is the slot id of a brush
        // object.
        if (flags & kColorGiven)
            return PlusBrush{QBrush(argb(value))};
        const PlusBrush* b = get<PlusBrush>(value);
        return b ? std::optional<PlusBrush>(*b) : std::nullopt;
    }

    void fill(const QPainterPath& world, const PlusBrush& b) {
        const QPainterPath target = worldToTarget().map(world);
        // The hatch background is painted under the pattern first.
        if (b.background.alpha() > 0)
            canvas_.drawPath(target, QPen(Qt::NoPen), QBrush(b.background));
        QBrush mapped = b.brush;
        // Gradient stops are in world units, so the brush gets the same transform as the shape;
        // otherwise the gradient would sit at untransformed coordinates.
        if (mapped.gradient())
            mapped.setTransform(worldToTarget());
        canvas_.drawPath(target, QPen(Qt::NoPen), mapped);
    }
    void stroke(const QPainterPath& world, const PlusPen& pen) {
        const QTransform t = worldToTarget();
        // The square root of |determinant| is the mean linear scale. For example, width 1 at scale
        // 1.2 gives 1.2, which is under 1.5, so a cosmetic zero-width pen is used with only the
        // brush's colour.
        const double scale = std::sqrt(std::abs(t.determinant()));
        if (pen.width * scale < 1.5) { // thin lines stay one pixel wide, as on a screen
            QPen thin(pen.brush.brush.color(), 0, pen.style);
            canvas_.drawPath(t.map(world), thin, QBrush(Qt::NoBrush));
            return;
        }
        QPainterPathStroker stroker;
        stroker.setWidth(pen.width);
        stroker.setCapStyle(pen.cap);
        stroker.setJoinStyle(pen.join);
        stroker.setMiterLimit(pen.miterLimit);
        stroker.setDashPattern(pen.style);
        // The outline is built in world units and then filled through fill(). Any shear or uneven
        // scale in the transform therefore also shapes the line width.
        QPainterPath outline = stroker.createStroke(world);
        // Winding fill keeps overlapping parts of the stroke from cancelling out.
        outline.setFillRule(Qt::WindingFill);
        fill(outline, pen.brush);
    }
    void syncClip() {
        canvas_.setClip(state_.clip ? std::optional<QPainterPath>(deviceToTarget_.map(*state_.clip)) : std::nullopt);
    }
    // Mode 0 (or any unknown mode) replaces the clip. Modes 1 to 5 intersect, unite, exclusive-or,
    // exclude, and keep only the new area outside the current clip.
    void combineClip(const QPainterPath& world, int mode) {
        const QPainterPath device = worldToDevice().map(world);
        QPainterPath all;
        // No clip at all is treated as the frame grown by 1e6 on every side, which gives the set
        // operations a finite whole area to work with.
        all.addRect(frame_.adjusted(-1e6, -1e6, 1e6, 1e6));
        const QPainterPath current = state_.clip ? *state_.clip : all;
        switch (mode) {
        case 1: state_.clip = current.intersected(device); break;
        case 2: state_.clip = current.united(device); break;
        case 3: state_.clip = current.united(device).subtracted(current.intersected(device)); break;
        case 4: state_.clip = current.subtracted(device); break;
        case 5: state_.clip = device.subtracted(current); break;
        default: state_.clip = device; break;
        }
        syncClip();
    }

    bool appendPending(Bytes part) {
        // A piece is refused if it would carry the bytes past the declared total.
        if (part.size() > pending_->total - std::size_t(pending_->bytes.size()))
            return false;
        pending_->bytes.append(reinterpret_cast<const char*>(part.data()), qsizetype(part.size()));
        return true;
    }
    static Bytes bytesOf(const QByteArray& b) {
        return Bytes(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()));
    }

    void object(const PlusRecord& rec);
    void text(const PlusRecord& rec);
    void image(const PlusRecord& rec);
    void record(const PlusRecord& rec);

    const EmfFile& file_;
    Bytes bytes_;
    QRectF frame_;
    Canvas& canvas_;
    QTransform deviceToTarget_;
    Budget& budget_;
    // Used until a Header record supplies the picture's resolution.
    double dpiX_ = 96, dpiY_ = 96;
    // Zero means the reference device's size is unknown.
    double deviceDpiX_ = 0, deviceDpiY_ = 0;
    PlusState state_;
    // Saved states keyed by the index the records give. The map is ordered, so a restore can drop
    // its entry together with all higher indices.
    std::map<std::uint32_t, PlusState> saved_;
    std::array<PlusObject, kObjectSlots> objects_;
    // An object arriving in pieces: its slot, type, whole size and bytes so far.
    struct Pending {
        std::uint32_t id = 0;
        int type = 0;
        std::uint32_t total = 0;
        QByteArray bytes;
    };
    std::optional<Pending> pending_;
};

void PlusPlayer::object(const PlusRecord& rec) {
    const std::uint32_t id = rec.flags & 0xFF;
    // The slot id is in the low byte and the object type is in bits 8 to 14. Bit 15 marks a
    // continued piece.
    const int type = (rec.flags >> 8) & 0x7F;
    if (id >= kObjectSlots)
        return;
    // Large objects arrive in pieces: each but the last flagged as continued
    // and giving the whole size first.
    if (rec.flags & kContinued) {
        ByteReader r(rec.data);
        const std::uint32_t total = r.u32();
        // The total must not exceed the whole file's size, which bounds the buffer before any
        // bytes are gathered.
        if (!r.ok() || total > bytes_.size()) {
            pending_.reset();
            return;
        }
        // A piece for a different slot or type starts gathering again and discards the bytes
        // collected so far.
        if (!pending_ || pending_->id != id || pending_->type != type)
            pending_ = Pending{id, type, total, {}};
        if (!appendPending(rec.data.subspan(4))) {
            pending_.reset();
        } else if (std::size_t(pending_->bytes.size()) == pending_->total) {
            const QByteArray whole = std::move(pending_->bytes);
            pending_.reset();
            objects_[id] = readObject(type, bytesOf(whole), budget_);
        }
        return;
    }
    // The last piece carries no continued flag. If it overflows the total, the slot is emptied
    // instead.
    if (pending_ && pending_->id == id && pending_->type == type) {
        const bool fits = appendPending(rec.data);
        const QByteArray whole = std::move(pending_->bytes);
        pending_.reset();
        objects_[id] = fits ? readObject(type, bytesOf(whole), budget_) : PlusObject();
        return;
    }
    // An object in a single record abandons any unfinished object.
    pending_.reset();
    objects_[id] = readObject(type, rec.data, budget_);
}

void PlusPlayer::text(const PlusRecord& rec) {
    ByteReader r(rec.data);
    const std::uint32_t brushValue = r.u32();
    const std::uint32_t formatId = r.u32();
    const std::uint32_t length = r.u32();
    const std::optional<QRectF> layout = readRect(r, false);
    // The font comes from the slot in the flags' low byte, while the format id comes from the
    // data.
    const PlusFont* font = get<PlusFont>(rec.flags & 0xFF);
    const std::optional<PlusBrush> b = brush(rec.flags, brushValue);
    // The text is length UTF-16 units, and it is charged to the budget by that length.
    if (!layout || !font || !b || !r.ok() || length > r.remaining() / 2 || !budget_.charge(length))
        return;
    QString s;
    for (std::uint32_t i = 0; i < length; ++i)
        s.append(QChar(r.u16()));
    const PlusFormat* format = get<PlusFormat>(formatId);
    const PlusFormat align = format ? *format : PlusFormat{};

    // The em size in world units: a size in points, pixels or the like is
    // turned into page units, which the world transform then scales.
    const QTransform t = worldToTarget();
    const double scale = std::sqrt(std::abs(t.determinant()));
    // A degenerate transform has scale 0, which would divide by zero below.
    if (!(scale > 0))
        return;
    const double pageUnit = state_.pageScale * unitPixels(state_.pageUnit, dpiY_);
    // Worked example: a 12-point font at 96 dpi is 16 pixels. With page unit 2 (pixels) and scale
    // 1, pageUnit is 1, so emWorld is 16. Unit 0 takes the size as world units directly.
    const double emWorld = font->unit == 0 ? font->emSize : font->emSize * unitPixels(font->unit, dpiY_) / pageUnit;
    const double emTarget = emWorld * scale;
    if (!std::isfinite(emTarget) || emTarget < 0.5 || emTarget > 1e5)
        return;
    TextItem item;
    item.font.setFamily(font->family.trimmed());
    item.font.setPixelSize(std::max(1, int(std::lround(emTarget))));
    item.font.setBold(font->style & 1);
    item.font.setItalic(font->style & 2);
    item.font.setUnderline(font->style & 4);
    item.font.setStrikeOut(font->style & 8);
    item.color = b->brush.color();
    const QPointF xAxis = t.map(QPointF(1, 0)) - t.map(QPointF(0, 0));
    // Only the rotation of the world x axis is kept; any shear is not applied to the glyphs.
    item.angle = std::atan2(xAxis.y(), xAxis.x()) * 180 / std::numbers::pi;
    const QFontMetricsF fm(item.font);
    const QStringList lines = s.split(QLatin1Char('\n'));
    // Font metrics are in target pixels, so dividing by scale turns them back into world units for
    // the layout.
    const double lineHeight = fm.lineSpacing() / scale; // world units
    const double blockHeight = lineHeight * double(lines.size());
    double top = layout->top();
    if (layout->height() > 0 && align.lineAlign > 0)
        top += (layout->height() - blockHeight) * (align.lineAlign == 1 ? 0.5 : 1.0);
    for (const QString& line : lines) {
        item.text = line;
        item.text.remove(QLatin1Char('\r'));
        const double width = textWidth(item) / scale;
        double left = layout->left();
        if (layout->width() > 0 && align.align > 0)
            left += (layout->width() - width) * (align.align == 1 ? 0.5 : 1.0);
        // The origin is the baseline, one ascent below the line's top.
        item.origin = t.map(QPointF(left, top + fm.ascent() / scale));
        if (!item.text.isEmpty())
            canvas_.drawText(item);
        top += lineHeight;
    }
}

void PlusPlayer::image(const PlusRecord& rec) {
    // The image comes from the slot in the flags' low byte. A slot that holds anything other than
    // an image draws nothing.
    const QImage* picture = get<QImage>(rec.flags & 0xFF);
    if (!picture)
        return;
    ByteReader r(rec.data);
    r.u32(); // image attributes
    r.u32(); // source unit (pixels)
    const std::optional<QRectF> source = readRect(r, false);
    if (!source)
        return;
    QTransform placeToWorld;
    QRectF dest;
    if (rec.type == DrawImage) {
        const std::optional<QRectF> d = readRect(r, rec.flags & kCompressed);
        if (!d)
            return;
        dest = *d;
    } else {
        // The record must give exactly three points.
        if (r.u32() != 3)
            return;
        const auto p = readPoints(r, 3, rec.flags & kCompressed, rec.flags & kRelative);
        if (!p)
            return;
        // The unit square onto the parallelogram of top-left, top-right
        // and bottom-left corners.
        const QPointF a = (*p)[0], x = (*p)[1] - a, y = (*p)[2] - a;
        // Worked example: top-left (10,10), top-right (30,10) and bottom-left (10,50) give x =
        // (20,0) and y = (0,40). The unit square then becomes the rectangle at (10,10) that is 20
        // wide and 40 high.
        placeToWorld = QTransform(x.x(), x.y(), y.x(), y.y(), a.x(), a.y());
        dest = QRectF(0, 0, 1, 1);
    }
    canvas_.drawImage(*picture, *source, dest, placeToWorld * worldToTarget());
}

void PlusPlayer::record(const PlusRecord& rec) {
    ByteReader r(rec.data);
    const std::uint16_t flags = rec.flags;
    const bool compressed = flags & kCompressed;
    switch (rec.type) {
    case Header: {
        r.skip(8); // version, flags
        const double x = r.u32(), y = r.u32();
        if (r.ok() && x > 0 && y > 0 && x < 1e5 && y < 1e5) {
            dpiX_ = x;
            dpiY_ = y;
        }
        break;
    }
    case Object: object(rec); break;
    case Clear: {
        const QColor c = argb(r.u32());
        if (!r.ok())
            break;
        QPainterPath all;
        all.addRect(frame_);
        // Source mode makes the colour, including its alpha, replace what is under it across the
        // frame. Normal blending is restored right after.
        canvas_.setCompositionMode(QPainter::CompositionMode_Source);
        canvas_.drawPath(deviceToTarget_.map(all), QPen(Qt::NoPen), QBrush(c));
        canvas_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    case FillRects:
    case DrawRects: {
        const std::uint32_t value = rec.type == FillRects ? r.u32() : 0;
        const std::uint32_t count = r.u32();
        // Each rectangle takes at least 8 or 16 bytes, so an impossible count is rejected before
        // any are read. Rectangles that fail to read are skipped.
        if (!r.ok() || count > r.remaining() / (compressed ? 8 : 16) || !budget_.charge(count))
            break;
        QPainterPath path;
        for (std::uint32_t i = 0; i < count; ++i)
            if (const auto box = readRect(r, compressed))
                path.addRect(*box);
        if (rec.type == FillRects) {
            if (const auto b = brush(flags, value))
                fill(path, *b);
        } else if (const PlusPen* pen = get<PlusPen>(flags & 0xFF)) {
            stroke(path, *pen);
        }
        break;
    }
    case FillPolygon:
    case DrawLines:
    case DrawBeziers: {
        const std::uint32_t value = rec.type == FillPolygon ? r.u32() : 0;
        const std::uint32_t count = r.u32();
        const auto pts = readPoints(r, count, compressed, flags & kRelative);
        if (!pts || pts->empty() || !budget_.charge(count))
            break;
        QPainterPath path((*pts)[0]);
        if (rec.type == DrawBeziers) {
            // The first point is followed by groups of three. For example 7 points give two
            // curves, and 6 points give one curve with two points left over and ignored.
            for (std::size_t i = 1; i + 2 < pts->size(); i += 3)
                path.cubicTo((*pts)[i], (*pts)[i + 1], (*pts)[i + 2]);
        } else {
            for (std::size_t i = 1; i < pts->size(); ++i)
                path.lineTo((*pts)[i]);
        }
        if (rec.type == FillPolygon) {
            path.closeSubpath();
            if (const auto b = brush(flags, value))
                fill(path, *b);
        } else if (const PlusPen* pen = get<PlusPen>(flags & 0xFF)) {
            if (rec.type == DrawLines && (flags & kClosed))
                path.closeSubpath();
            stroke(path, *pen);
        }
        break;
    }
    case FillEllipse:
    case DrawEllipse:
    case FillPie:
    case DrawPie:
    case DrawArc: {
        const bool filled = rec.type == FillEllipse || rec.type == FillPie;
        const std::uint32_t value = filled ? r.u32() : 0;
        const bool arc = rec.type == FillPie || rec.type == DrawPie || rec.type == DrawArc;
        // The start angle is read before the sweep because declarators are initialised in order. A
        // full ellipse gets sweep 360 without reading any angles.
        const double start = arc ? r.f32() : 0, sweep = arc ? r.f32() : 360;
        const std::optional<QRectF> box = readRect(r, compressed);
        if (!box || !std::isfinite(start) || !std::isfinite(sweep))
            break;
        QPainterPath path;
        if (!arc) {
            path.addEllipse(*box);
        } else {
            // Angles run clockwise on the page; Qt's run the other way.
            if (rec.type != DrawArc)
                path.moveTo(box->center());
            else
                path.arcMoveTo(*box, -start);
            // For example, start 0 and sweep 90 in the record become Qt's 0 and -90, which turns
            // clockwise on the screen from the right-hand point to the bottom.
            path.arcTo(*box, -start, -sweep);
            if (rec.type != DrawArc)
                path.closeSubpath();
        }
        if (filled) {
            if (const auto b = brush(flags, value))
                fill(path, *b);
        } else if (const PlusPen* pen = get<PlusPen>(flags & 0xFF)) {
            stroke(path, *pen);
        }
        break;
    }
    case FillPath: {
        const QPainterPath* path = get<QPainterPath>(flags & 0xFF);
        const std::optional<PlusBrush> b = brush(flags, r.u32());
        if (path && b && r.ok())
            fill(*path, *b);
        break;
    }
    case DrawPath: {
        const QPainterPath* path = get<QPainterPath>(flags & 0xFF);
        const std::uint32_t penId = r.u32();
        const PlusPen* pen = r.ok() ? get<PlusPen>(penId) : nullptr;
        if (path && pen)
            stroke(*path, *pen);
        break;
    }
    case DrawImage:
    case DrawImagePoints: image(rec); break;
    case DrawString: text(rec); break;
    case Save:
    case BeginContainerNoParams: {
        const std::uint32_t index = r.u32();
        // New indices are limited to 1024 entries, but an index already held may always be
        // overwritten.
        if (r.ok() && (saved_.size() < kObjectSlots * 16 || saved_.count(index)))
            saved_[index] = state_;
        break;
    }
    case BeginContainer: {
        const std::optional<QRectF> dest = readRect(r, false), source = readRect(r, false);
        const std::uint32_t index = r.u32();
        if (!r.ok() || !dest || !source || (saved_.size() >= kObjectSlots * 16 && !saved_.count(index)))
            break;
        saved_[index] = state_;
        // The container maps the source rectangle onto the destination and is applied before the
        // current world transform. For example, source (0,0,100,100) and destination (10,10,50,50)
        // send (100,100) to (60,60). An empty source leaves the world transform as it is.
        if (source->width() != 0 && source->height() != 0) {
            QTransform t = QTransform::fromTranslate(-source->left(), -source->top());
            t *= QTransform::fromScale(dest->width() / source->width(), dest->height() / source->height());
            t *= QTransform::fromTranslate(dest->left(), dest->top());
            state_.world = t * state_.world;
        }
        break;
    }
    case Restore:
    case EndContainer: {
        const std::uint32_t index = r.u32();
        const auto it = saved_.find(index);
        if (!r.ok() || it == saved_.end())
            break;
        state_ = it->second;
        // Removes the matching state together with every higher index.
        saved_.erase(it, saved_.end());
        // The restored clip must be sent to the canvas again.
        syncClip();
        break;
    }
    case SetWorldTransform:
        if (const auto m = readMatrix(r))
            state_.world = *m;
        break;
    case ResetWorldTransform: state_.world = QTransform(); break;
    case MultiplyWorldTransform:
    case TranslateWorldTransform:
    case ScaleWorldTransform:
    case RotateWorldTransform: {
        std::optional<QTransform> m;
        if (rec.type == MultiplyWorldTransform) {
            m = readMatrix(r);
        } else {
            // A rotation takes a single value, its angle in degrees.
            const double a = r.f32(), b = rec.type == RotateWorldTransform ? 0 : r.f32();
            if (r.ok() && std::isfinite(a) && std::isfinite(b) && std::abs(a) < 1e12 && std::abs(b) < 1e12)
                m = rec.type == TranslateWorldTransform ? QTransform::fromTranslate(a, b)
                    : rec.type == ScaleWorldTransform   ? QTransform::fromScale(a, b)
                                                        : QTransform().rotate(a);
        }
        if (m)
            state_.world = (flags & kAppend) ? state_.world * *m : *m * state_.world;
        break;
    }
    case SetPageTransform: {
        const double scale = r.f32();
        if (r.ok() && std::isfinite(scale) && scale > 0 && scale < 1e6) {
            // The page unit comes from the flags' low byte and must match the codes that
            // unitPixels understands.
            state_.pageUnit = flags & 0xFF;
            state_.pageScale = scale;
        }
        break;
    }
    case ResetClip:
        state_.clip.reset();
        syncClip();
        break;
    case SetClipRect:
        if (const auto box = readRect(r, false)) {
            QPainterPath p;
            p.addRect(*box);
            // The combine mode is in bits 8 to 11 of the flags.
            combineClip(p, (flags >> 8) & 0x0F);
        }
        break;
    case SetClipPath:
        if (const QPainterPath* p = get<QPainterPath>(flags & 0xFF))
            combineClip(*p, (flags >> 8) & 0x0F);
        break;
    default: break;
    }
}

} // namespace

bool emfPlusDraws(const EmfFile& file, Bytes bytes) {
    bool draws = false;
    forEachPlusRecord(file, bytes, [&draws](const PlusRecord& rec) {
        // Reading stops at the first drawing record, so draws is true only when such a record
        // exists.
        draws = isDrawing(rec.type);
        return !draws;
    });
    return draws;
}

void playEmfPlus(const EmfFile& file, Bytes bytes, const QRectF& frame, Canvas& canvas,
                 const QTransform& deviceToTarget, Budget& budget) {
    // The frame serves as the area that Clear fills and as the base that clip operations start
    // from.
    PlusPlayer player(file, bytes, frame, canvas, deviceToTarget, budget);
    player.run();
}

} // namespace gb::metafile
