// WMF records: parameters are 16-bit words, most given in reverse order
// (y before x, bottom-right before top-left).
#include "platform/pictures/wmf_player.h"

#include "platform/pictures/metafile_region.h"

#include <cmath>

namespace gb::metafile {

namespace {

// How far (as a share of the frame) a drawing may reach outside the
// placeable header's box before it is framed by its own extent.
constexpr double kFrameSlack = 0.1;

// Function numbers as the records carry them; record() dispatches on these, and any number not
// listed falls to the default case and is ignored.
enum WmfFunction : std::uint16_t {
    SaveDc = 0x001E,
    RealizePalette = 0x0035,
    SetPalEntries = 0x0037,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetRelAbs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    RestoreDc = 0x0127,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SelectPalette = 0x0234,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    Escape = 0x0626,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    BitBlt = 0x0922,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    StretchBlt = 0x0B23,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

// Parameters of one record, read as words with bounds checks.
class Params {
public:
    // Holds a span into the file's bytes, so the bytes passed in must outlive the Params.
    explicit Params(Bytes bytes) : bytes_(bytes) {}
    // An odd trailing byte is not counted as a word: 7 bytes give 3 words.
    std::size_t words() const { return bytes_.size() / 2; }
    bool has(std::size_t n) const { return words() >= n; }
    int w(std::size_t i) const { return ByteReader(bytes_, i * 2).i16(); }
    unsigned u(std::size_t i) const { return ByteReader(bytes_, i * 2).u16(); }
    std::uint32_t u32(std::size_t i) const { return ByteReader(bytes_, i * 2).u32(); }
    // Returns the bytes from a word to the end, or an empty span when that word starts past the
    // end; used for strings and bitmaps that follow fixed fields.
    Bytes from(std::size_t word) const {
        return word * 2 <= bytes_.size() ? bytes_.subspan(word * 2) : Bytes();
    }
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Builds the rectangle from two corners as given, so it may have negative width or height; callers
// normalise where needed.
QRectF ltrb(int l, int t, int r, int b) {
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Normalising makes a box given right-to-left or bottom-to-top cover the same area.
QPainterPath rectPath(const QRectF& r) {
    QPainterPath p;
    p.addRect(r.normalized());
    return p;
}

// Points stored as x, y word pairs from word `first`.
std::vector<QPointF> points(const Params& p, std::size_t first, std::size_t count) {
    std::vector<QPointF> out;
    out.reserve(count);
    // Unlike most parameters here, point lists store x before y; callers check with has() that
    // first + 2 * count words exist before calling.
    ByteReader r(p.bytes(), first * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const int x = r.i16();
        const int y = r.i16();
        out.emplace_back(x, y);
    }
    return out;
}

// Empty input gives an empty path; close joins the last point back to the first.
QPainterPath polyPath(const std::vector<QPointF>& pts, bool close) {
    QPainterPath path;
    if (pts.empty())
        return path;
    path.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    if (close)
        path.closeSubpath();
    return path;
}

// A region object: a header, then scans, each a band between a top and a
// bottom holding left/right pairs, with its count of x values before and
// after it. A region whose scans do not add up is empty.
QRegion readRegion(Bytes bytes, Budget& budget) {
    ByteReader r(bytes);
    r.skip(2 + 2 + 4 + 2); // next in chain, object type, object count, region size
    const unsigned scans = r.u16();
    r.skip(2 + 8); // largest scan, bounding box (the scans give the area exactly)
    constexpr std::size_t kEmptyScan = 8;
    // Each scan takes at least 8 bytes (its count, top, bottom and trailing count), so a scan
    // count above remaining / 8 cannot fit and gives an empty region: 40 bytes left allow at most
    // 5 scans. The budget is charged once per scan, and below once per left/right pair.
    if (!r.ok() || scans > r.remaining() / kEmptyScan || !budget.charge(scans))
        return {};
    QRegion region;
    for (unsigned s = 0; s < scans; ++s) {
        const unsigned count = r.u16();
        // An odd count cannot form pairs; the check also makes sure top, bottom, every x value and
        // the trailing count are present. Example: count 4 needs 4 + 8 + 2 = 14 bytes.
        if (count % 2 != 0 || !r.has(4 + std::size_t(count) * 2 + 2) || !budget.charge(count / 2))
            return {};
        const int top = r.i16(), bottom = r.i16();
        for (unsigned i = 0; i < count; i += 2) {
            const int left = r.i16(), right = r.i16();
            // Right and bottom are exclusive, hence the minus one for QRect's inclusive corners;
            // empty or inverted pairs add nothing.
            if (left < right && top < bottom)
                region += QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        }
        // The count after a scan must repeat the one before it, or the whole region is dropped.
        if (r.u16() != count)
            return {};
    }
    return region;
}

class WmfPlayer {
public:
    // The object table gets at least 256 and at most 65535 slots whatever the header says: a file
    // declaring 3 objects, or 0, still gets 256.
    WmfPlayer(const WmfFile& file, Bytes bytes, DeviceContext& dc, Canvas& canvas, const QTransform& toTarget,
              Budget& budget)
        : file_(file), bytes_(bytes), dc_(dc), player_(dc, canvas, toTarget, budget),
          objects_(std::size_t(std::clamp(file.objectCount, 256, 65535))) {}

    void run() {
        for (const WmfRecord& rec : file_.records) {
            // Each record costs one unit of the shared budget; once it is spent the remaining
            // records are skipped. Parameters are sliced out by the offsets parseWmf recorded.
            if (!player_.budget().charge(1))
                break;
            record(rec.function, Params(bytes_.subspan(rec.paramOffset, rec.paramSize)));
        }
    }

private:
    // Word i is y and word i + 1 is x, matching the reverse order of the parameters.
    QPointF yx(const Params& p, std::size_t i) const { return QPointF(p.w(i + 1), p.w(i)); }
    // A box given as bottom, right, top, left from word i.
    QRectF box(const Params& p, std::size_t i) const { return ltrb(p.w(i + 3), p.w(i + 2), p.w(i + 1), p.w(i)); }
    // Uses the device context's mapping at the time of the call, so a later change of window or
    // viewport does not move what was already mapped.
    QPainterPath toDevice(const QPainterPath& logical) const { return dc_.logicalToDevice().map(logical); }

    // Every create record adds an object, even one with short parameters, so the slot numbers used
    // by later SelectObject and DeleteObject records stay in step.
    void add(GdiObject object) { objects_.addToFreeSlot(std::move(object)); }

    void select(unsigned index) {
        // An index with no object is ignored. Pens, brushes and fonts replace the current one; a
        // region instead combines with the clip, in device units.
        const GdiObject* o = objects_.get(index);
        if (!o)
            return;
        DcState& st = dc_.state();
        if (const auto* pen = std::get_if<PenSpec>(o))
            st.pen = *pen;
        else if (const auto* brush = std::get_if<BrushSpec>(o))
            st.brush = *brush;
        else if (const auto* font = std::get_if<FontSpec>(o))
            st.font = *font;
        else if (const auto* region = std::get_if<RegionSpec>(o))
            dc_.combineClip(toDevice(regionPath(region->area)), 5);
    }

    void text(QPointF at, Bytes chars, const Params& p, std::size_t dxWord, std::uint32_t options,
              std::optional<QRectF> rect) {
        // One advance per byte; a double-byte character takes two.
        std::vector<double> dx;
        // Advances are used only when the record holds one word per byte of text; otherwise dx
        // stays empty and the player receives none.
        if (p.has(dxWord + chars.size())) {
            dx.reserve(chars.size());
            for (std::size_t i = 0; i < chars.size(); ++i)
                dx.push_back(p.w(dxWord + i));
        }
        player_.ansiText(at, chars, std::move(dx), options, rect);
    }

    void blit(Bytes dib, std::uint32_t usage, QRectF src, QRectF dest, std::uint32_t rop) {
        const std::optional<DibSize> shape = dibSize(dib);
        if (!shape)
            return;
        // In a bottom-up bitmap the first stored row is the bottom one, so the source top is
        // flipped: height 100, top 10 and height 20 give top 70.
        if (shape->bottomUp && !src.isEmpty())
            src.moveTop(shape->size.height() - src.top() - src.height());
        // The rows needed are worked out from the source and destination before decoding; when
        // there are none, nothing is decoded or drawn.
        const std::optional<RowSpan> rows = player_.bitmapRows(shape->size, src, dest);
        if (!rows)
            return;
        if (const auto image = decodePackedDibBytes(dib, usage, dc_.state().palette, rows))
            player_.bitmap(*image, src, dest, rop);
    }

    void record(std::uint16_t fn, const Params& p);

    const WmfFile& file_;
    Bytes bytes_;
    DeviceContext& dc_;
    Player player_;
    ObjectTable objects_;
};

void WmfPlayer::record(std::uint16_t fn, const Params& p) {
    DcState& st = dc_.state();
    switch (fn) {
    case SaveDc: dc_.save(); break;
    case RestoreDc:
        if (p.has(1))
            dc_.restore(p.w(0));
        break;
    case SetMapMode:
        if (p.has(1))
            dc_.setMapMode(p.w(0));
        break;
    case SetBkMode:
        // Only mode 2 makes the background opaque; any other value leaves it off.
        if (p.has(1))
            st.opaqueBackground = p.w(0) == 2;
        break;
    case SetRop2:
        if (p.has(1))
            st.rop2 = p.w(0);
        break;
    case SetPolyFillMode:
        // Only mode 2 turns winding fill on; any other value turns it off.
        if (p.has(1))
            st.windingFill = p.w(0) == 2;
        break;
    case SetTextAlign:
        if (p.has(1))
            st.textAlign = p.u(0);
        break;
    case SetTextCharExtra:
        if (p.has(1))
            st.textCharExtra = p.w(0);
        break;
    case SetBkColor:
        if (p.has(2))
            st.bkColor = colorFromRef(p.u32(0), st.palette);
        break;
    case SetTextColor:
        if (p.has(2))
            st.textColor = colorFromRef(p.u32(0), st.palette);
        break;
    case SetWindowOrg:
        if (p.has(2))
            dc_.setWindowOrg(yx(p, 0));
        break;
    case SetWindowExt:
        if (p.has(2))
            dc_.setWindowExt(yx(p, 0));
        break;
    case SetViewportOrg:
        if (p.has(2))
            dc_.setViewportOrg(yx(p, 0));
        break;
    case SetViewportExt:
        if (p.has(2))
            dc_.setViewportExt(yx(p, 0));
        break;
    case OffsetWindowOrg:
        // The offset adds to the origin currently in the state, so two offsets of (5, 5) move it
        // by (10, 10).
        if (p.has(2))
            dc_.setWindowOrg(st.windowOrg + yx(p, 0));
        break;
    case OffsetViewportOrg:
        if (p.has(2))
            dc_.setViewportOrg(st.viewportOrg + yx(p, 0));
        break;
    case ScaleWindowExt:
        // The four words come in reverse order, so word 3 is passed first.
        if (p.has(4))
            dc_.scaleWindowExt(p.w(3), p.w(2), p.w(1), p.w(0));
        break;
    case ScaleViewportExt:
        if (p.has(4))
            dc_.scaleViewportExt(p.w(3), p.w(2), p.w(1), p.w(0));
        break;
    case MoveTo:
        if (p.has(2))
            player_.moveTo(yx(p, 0));
        break;
    case LineTo:
        if (p.has(2))
            player_.lineTo(yx(p, 0));
        break;
    case Polygon:
    case Polyline: {
        if (!p.has(1))
            break;
        // A negative count is read as zero and the record skipped, as is one whose points do not
        // all fit: 3 points need 1 + 6 = 7 words.
        const std::size_t n = std::size_t(std::max(0, p.w(0)));
        if (!p.has(1 + 2 * n) || n == 0)
            break;
        // Polygon closes its path and passes true as the second argument; Polyline leaves the path
        // open and passes false.
        player_.shape(polyPath(points(p, 1, n), fn == Polygon), fn == Polygon, true);
        break;
    }
    case PolyPolygon: {
        if (!p.has(1))
            break;
        const std::size_t polys = std::size_t(std::max(0, p.w(0)));
        // All per-polygon counts are read and summed before any points, so a record whose counts
        // promise more points than it holds draws nothing. Example: counts 3 and 4 need 1 + 2 + 14
        // = 17 words.
        if (!p.has(1 + polys))
            break;
        std::size_t total = 0;
        for (std::size_t i = 0; i < polys; ++i)
            total += std::size_t(std::max(0, p.w(1 + i)));
        if (!p.has(1 + polys + 2 * total))
            break;
        QPainterPath path;
        // Points start right after the counts, and each polygon's points follow the previous
        // one's.
        std::size_t at = 1 + polys;
        for (std::size_t i = 0; i < polys; ++i) {
            const std::size_t n = std::size_t(std::max(0, p.w(1 + i)));
            path.addPath(polyPath(points(p, at, n), true));
            at += 2 * n;
        }
        player_.shape(path, true, true);
        break;
    }
    case Rectangle:
        if (p.has(4))
            player_.shape(rectPath(box(p, 0)), true, true);
        break;
    case Ellipse:
        if (p.has(4)) {
            QPainterPath e;
            e.addEllipse(box(p, 0).normalized());
            player_.shape(e, true, true);
        }
        break;
    case RoundRect:
        if (p.has(6)) {
            QPainterPath r;
            // The box is in words 2 to 5; words 1 and 0 give the corner ellipse's width and
            // height, made positive and halved into radii.
            r.addRoundedRect(box(p, 2).normalized(), std::abs(p.w(1)) / 2.0, std::abs(p.w(0)) / 2.0);
            player_.shape(r, true, true);
        }
        break;
    case Arc:
    case Pie:
    case Chord:
        if (p.has(8)) {
            const ArcKind kind = fn == Arc ? ArcKind::Arc : fn == Pie ? ArcKind::Pie : ArcKind::Chord;
            // The box is at words 4 to 7; the point from words 2 and 3 is passed before the one
            // from words 0 and 1.
            const QPainterPath path = player_.arcPath(box(p, 4), yx(p, 2), yx(p, 0), kind);
            // Only Arc passes false as the second argument; Pie and Chord pass true.
            player_.shape(path, kind != ArcKind::Arc, true);
        }
        break;
    case SetPixel:
        if (p.has(4)) {
            BrushSpec b;
            b.color = colorFromRef(p.u32(0), st.palette);
            // The point is mapped to device units first, so the filled square is one device unit
            // whatever the mapping.
            const QPointF at = dc_.logicalToDevice().map(yx(p, 2));
            player_.fillDevice(rectPath(QRectF(at, QSizeF(1, 1))), b);
        }
        break;
    case TextOut: {
        if (!p.has(1))
            break;
        const std::size_t n = std::size_t(std::max(0, p.w(0)));
        // The string is padded to whole words, so 5 characters take 3 words and the position
        // follows at words 4 and 5; the record then needs 6 words.
        const std::size_t words = (n + 1) / 2;
        if (!p.has(1 + words + 2))
            break;
        // The advance index is so large that has() always fails for it, so TextOut never supplies
        // per-character advances.
        text(yx(p, 1 + words), p.from(1).subspan(0, n), p, ~std::size_t(0) / 4, 0, std::nullopt);
        break;
    }
    case ExtTextOut: {
        if (!p.has(4))
            break;
        const QPointF at = yx(p, 0);
        const std::size_t n = std::size_t(std::max(0, p.w(2)));
        const std::uint32_t options = p.u(3);
        std::size_t strWord = 4;
        std::optional<QRectF> rect;
        // When either of these option bits is set, a rectangle fills words 4 to 7 and the string
        // moves to word 8.
        if (options & 0x6) {
            if (!p.has(8))
                break;
            // Here the rectangle is left, top, right, bottom in that order, unlike the reversed
            // boxes of other records.
            rect = ltrb(p.w(4), p.w(5), p.w(6), p.w(7));
            strWord = 8;
        }
        const std::size_t words = (n + 1) / 2;
        // A string cut short is not drawn; with a rectangle and bit 2 set, the player is still
        // called with empty text so the rectangle takes effect.
        if (!p.has(strWord + words)) {
            if (rect && (options & 2))
                player_.text(at, {}, {}, options, rect);
            break;
        }
        // Advances, when present, follow the string's padded words.
        text(at, p.from(strWord).subspan(0, n), p, strWord + words, options, rect);
        break;
    }
    case IntersectClipRect:
        if (p.has(4))
            dc_.intersectClip(toDevice(rectPath(box(p, 0))));
        break;
    case ExcludeClipRect:
        if (p.has(4))
            dc_.excludeClip(toDevice(rectPath(box(p, 0))));
        break;
    case SelectClipRegion:
        if (p.has(1)) {
            const GdiObject* o = objects_.get(p.u(0));
            // A slot holding a region combines that region with the clip; index 0 with no region
            // in it combines with std::nullopt; any other index is ignored.
            if (const auto* region = o ? std::get_if<RegionSpec>(o) : nullptr)
                dc_.combineClip(toDevice(regionPath(region->area)), 5);
            else if (p.w(0) == 0)
                dc_.combineClip(std::nullopt, 5);
        }
        break;
    case OffsetClipRgn:
        if (p.has(2)) {
            const QTransform t = dc_.pageTransform();
            const QPointF d = yx(p, 0);
            // Only the scale of the page transform is applied, since the offset is a distance
            // rather than a position.
            dc_.offsetClip(QPointF(d.x() * t.m11(), d.y() * t.m22()));
        }
        break;
    case FillRegion:
    case FrameRegion:
        // FillRegion needs the region index in word 0 and the brush index in word 1; FrameRegion
        // also needs words 2 and 3, the frame sizes, passed to regionFrame in reverse order.
        if (p.has(fn == FillRegion ? 2 : 4)) {
            const GdiObject* region = objects_.get(p.u(0));
            const GdiObject* brush = objects_.get(p.u(1));
            const auto* r = region ? std::get_if<RegionSpec>(region) : nullptr;
            const auto* b = brush ? std::get_if<BrushSpec>(brush) : nullptr;
            // Nothing is drawn unless both slots hold objects of the right kind.
            if (r && b) {
                const QRegion area = fn == FillRegion ? r->area : regionFrame(r->area, p.w(3), p.w(2));
                player_.fillDevice(toDevice(regionPath(area)), *b);
            }
        }
        break;
    case PaintRegion:
    case InvertRegion:
        if (p.has(1)) {
            const GdiObject* region = objects_.get(p.u(0));
            if (const auto* r = region ? std::get_if<RegionSpec>(region) : nullptr) {
                // PaintRegion fills with the currently selected brush rather than one named by
                // index; InvertRegion hands the area to invertDevice.
                if (fn == PaintRegion)
                    player_.fillDevice(toDevice(regionPath(r->area)), st.brush);
                else
                    invertDevice(player_, toDevice(regionPath(r->area)));
            }
        }
        break;
    case PatBlt:
        // x, y, width and height sit in words 5 down to 2, and the operation in words 0 and 1.
        if (p.has(6))
            player_.patBlt(QRectF(p.w(5), p.w(4), p.w(3), p.w(2)), p.u32(0));
        break;
    case BitBlt:
    case DibBitBlt: {
        // Without a bitmap the record is one word longer (a reserved word)
        // and paints with the brush.
        if (p.words() == 9) {
            player_.patBlt(QRectF(p.w(8), p.w(7), p.w(6), p.w(5)), p.u32(0));
        } else if (fn == DibBitBlt && p.has(8)) {
            // The source corner is at words 3 and 2, the destination at words 7 and 6, both
            // sharing the size in words 5 and 4, so the copy is unscaled; the bitmap starts at
            // word 8. A plain BitBlt that carries a bitmap draws nothing here.
            const QRectF src(p.w(3), p.w(2), p.w(5), p.w(4));
            blit(p.from(8), 0, src, QRectF(p.w(7), p.w(6), p.w(5), p.w(4)), p.u32(0));
        }
        break;
    }
    case StretchBlt:
    case DibStretchBlt:
        // Exactly 11 words means no bitmap. Otherwise the source is words 5 to 2, the destination
        // words 9 to 6 and the bitmap from word 10; a plain StretchBlt with a bitmap is not drawn.
        if (p.words() == 11) {
            player_.patBlt(QRectF(p.w(10), p.w(9), p.w(8), p.w(7)), p.u32(0));
        } else if (fn == DibStretchBlt && p.has(10)) {
            const QRectF src(p.w(5), p.w(4), p.w(3), p.w(2));
            blit(p.from(10), 0, src, QRectF(p.w(9), p.w(8), p.w(7), p.w(6)), p.u32(0));
        }
        break;
    case StretchDib:
        if (p.has(11)) {
            const QRectF src(p.w(6), p.w(5), p.w(4), p.w(3));
            // StretchDib carries its colour usage in word 2, so its rectangles sit one word
            // further on and the bitmap starts at word 11.
            blit(p.from(11), p.u(2), src, QRectF(p.w(10), p.w(9), p.w(8), p.w(7)), p.u32(0));
        }
        break;
    case SetDibToDev:
        if (p.has(9)) {
            // Source and destination share the size from words 6 and 5, so the bitmap is copied
            // without scaling; usage comes from word 0 and the raster operation is fixed.
            const QRectF src(p.w(4), p.w(3), p.w(6), p.w(5));
            blit(p.from(9), p.u(0), src, QRectF(p.w(8), p.w(7), p.w(6), p.w(5)), 0x00CC0020);
        }
        break;
    case CreatePenIndirect:
        if (p.has(5)) {
            PenSpec pen;
            // Word 2 is not read; the colour sits in words 3 and 4, and a negative width is made
            // positive.
            pen.style = p.u(0);
            pen.width = std::abs(p.w(1));
            pen.color = colorFromRef(p.u32(3), st.palette);
            add(pen);
        } else {
            add(PenSpec{});
        }
        break;
    case CreateBrushIndirect:
        if (p.has(4)) {
            BrushSpec brush;
            const unsigned style = p.u(0);
            brush.color = colorFromRef(p.u32(1), st.palette);
            // Styles 1 and 2 map to Null and Hatched; any other style, including unknown ones,
            // gives a solid brush.
            brush.kind = style == 1 ? BrushSpec::Null : style == 2 ? BrushSpec::Hatched : BrushSpec::Solid;
            brush.hatch = p.w(3);
            add(brush);
        } else {
            add(BrushSpec{});
        }
        break;
    case CreateFontIndirect: {
        FontSpec font;
        // Nine words cover the 18 bytes of fixed fields read next, so the face slice from byte 18
        // never starts past the end. The face is at most 32 bytes and ends at the first zero byte,
        // or at the slice's end when there is none.
        if (p.has(9)) {
            ByteReader r(p.bytes());
            font.height = r.i16();
            font.width = r.i16();
            font.escapement = r.i16();
            r.i16(); // orientation
            font.weight = r.i16();
            font.italic = r.u8() != 0;
            font.underline = r.u8() != 0;
            font.strikeOut = r.u8() != 0;
            font.charset = r.u8();
            r.skip(4);
            const Bytes face = p.bytes().subspan(18, std::min<std::size_t>(32, p.bytes().size() - 18));
            std::size_t len = 0;
            while (len < face.size() && face[len] != 0)
                ++len;
            font.face = decodeAnsiText(face.subspan(0, len), font.charset).trimmed();
        }
        add(font);
        break;
    }
    case CreatePalette: {
        PaletteSpec palette;
        if (p.has(2)) {
            // The count in word 1 is cut to the entries actually present, four bytes each after
            // the first four bytes: a count of 300 in 100 bytes gives 24 entries. The fourth byte
            // of each entry is skipped.
            const std::size_t n = std::min<std::size_t>(p.u(1), (p.bytes().size() - 4) / 4);
            ByteReader r(p.bytes(), 4);
            for (std::size_t i = 0; i < n; ++i) {
                const int red = r.u8(), green = r.u8(), blue = r.u8();
                r.u8();
                palette.colors.push_back(qRgb(red, green, blue));
            }
        }
        add(palette);
        break;
    }
    case SelectPalette:
        if (p.has(1)) {
            const GdiObject* o = objects_.get(p.u(0));
            // The colours are copied into the state, so colour references resolved from here on
            // use them even after the palette object is deleted.
            if (const auto* palette = o ? std::get_if<PaletteSpec>(o) : nullptr)
                st.palette = palette->colors;
        }
        break;
    case DibCreatePatternBrush: {
        BrushSpec brush;
        // A brush whose bitmap cannot be decoded stays solid grey but still takes a slot.
        brush.kind = BrushSpec::Solid;
        brush.color = Qt::gray;
        // Style BS_PATTERN (3) marks a brush made from a device bitmap; one of
        // one bit a pixel paints in the text and background colours current
        // when it is used. DIB brushes keep the colours of their table.
        constexpr int kBsPattern = 3;
        std::optional<QImage> bits;
        // Word 0 is the style, word 1 the colour usage and the bitmap starts at word 2; when the
        // monochrome decode fails for style 3, the DIB decode is tried instead.
        if (p.has(2) && p.u(0) == kBsPattern)
            bits = decodePackedMonochromeBits(p.from(2));
        if (bits) {
            brush.kind = BrushSpec::Pattern;
            brush.pattern = *bits;
            brush.monochrome = true;
        } else if (p.has(2)) {
            if (auto image = decodePackedDibBytes(p.from(2), p.u(1), st.palette)) {
                brush.kind = BrushSpec::Pattern;
                brush.pattern = image->image;
            }
        }
        add(brush);
        break;
    }
    case CreatePatternBrush: {
        // Device-dependent bitmaps are not kept; the brush paints grey.
        BrushSpec brush;
        brush.color = Qt::gray;
        add(brush);
        break;
    }
    // A region is added even when readRegion gives an empty one, keeping slot numbers aligned; its
    // scans are charged to the same budget as the records.
    case CreateRegion: add(RegionSpec{readRegion(p.bytes(), player_.budget())}); break;
    case SelectObject:
        if (p.has(1))
            select(p.u(0));
        break;
    case DeleteObject:
        if (p.has(1))
            objects_.remove(p.u(0));
        break;
    // These records are accepted and change nothing.
    case Escape:           // inert data, including abort procedures
    case RealizePalette:
    case SetPalEntries:
    case SetRelAbs:
    case SetStretchBltMode:
    default: break;
    }
}

} // namespace

// The frame comes from the placeable header when its box has area, else from the first window the
// records set, else from what the drawing covers; the last two count 96 units to the inch.
std::optional<WmfFrame> wmfFrame(const WmfFile& file, Bytes bytes) {
    WmfFrame frame;
    if (file.placeable) {
        frame.reference = QRectF(QPointF(file.left, file.top), QPointF(file.right, file.bottom));
        frame.window = frame.reference;
        // A header giving zero or a negative count of units per inch falls back to 1440.
        frame.unitsPerInch = file.unitsPerInch > 0 ? file.unitsPerInch : 1440;
        // A header box without area is not used; the records decide the frame below instead.
        if (frame.reference.width() > 0 && frame.reference.height() > 0) {
            // A drawing that reaches well outside the header's box would be
            // cut off; it is framed by what it draws instead, at the size
            // the header gives.
            BoundsCanvas bounds;
            Budget budget;
            // The records are played once onto a canvas that only gathers bounds, with an identity
            // transform and a budget of its own.
            playWmf(file, bytes, frame, bounds, QTransform(), budget);
            const QRectF drawn = bounds.bounds();
            const QRectF& box = frame.reference;
            // Example: a header box 1000 wide allows 100 units of slack on each side, so a drawing
            // reaching x = -150 is reframed to its drawn extent, while naturalWidth keeps 1000.
            const double mx = box.width() * kFrameSlack, my = box.height() * kFrameSlack;
            if (drawn.width() >= 1 && drawn.height() >= 1
                && (drawn.left() < box.left() - mx || drawn.right() > box.right() + mx
                    || drawn.top() < box.top() - my || drawn.bottom() > box.bottom() + my)) {
                frame.naturalWidth = box.width();
                frame.naturalHeight = box.height();
                frame.reference = drawn;
            }
            return frame;
        }
    }
    // The first window set by the records (origin before extent is usual,
    // either order is taken).
    bool haveOrg = false, haveExt = false;
    QPointF org(0, 0), ext(0, 0);
    for (const WmfRecord& rec : file.records) {
        const Params p(bytes.subspan(rec.paramOffset, rec.paramSize));
        // Only the first origin and the first usable extent count; an extent with a zero component
        // is passed over and a later one may be taken.
        if (rec.function == SetWindowOrg && !haveOrg && p.has(2)) {
            org = QPointF(p.w(1), p.w(0));
            haveOrg = true;
        }
        if (rec.function == SetWindowExt && !haveExt && p.has(2) && p.w(0) != 0 && p.w(1) != 0) {
            ext = QPointF(p.w(1), p.w(0));
            haveExt = true;
        }
        if (haveExt && haveOrg)
            break;
    }
    // Negative extents are normalised: origin (0, 0) with extent (-200, 100) gives a frame from x
    // = -200 to 0.
    if (haveExt) {
        // Windows shows such a picture with one window unit per screen
        // pixel, so a 324 x 252 window makes a 324 x 252-pixel picture.
        frame.reference = QRectF(org, QSizeF(ext.x(), ext.y())).normalized();
        frame.window = frame.reference;
        frame.unitsPerInch = 96;
        return frame;
    }
    // No window: the drawing is in pixels; measure what it covers.
    WmfFrame identity;
    // A 1 x 1 reference with no window makes playWmf's window and viewport the same square, so
    // logical units reach the bounds canvas unscaled.
    identity.reference = QRectF(0, 0, 1, 1);
    identity.unitsPerInch = 96;
    BoundsCanvas bounds;
    Budget budget;
    playWmf(file, bytes, identity, bounds, QTransform(), budget);
    const QRectF covered = bounds.bounds();
    if (covered.width() < 1 || covered.height() < 1)
        return std::nullopt;
    // The corner is floored and the size rounded up: coverage from 2.5 with width 7.7 gives left 2
    // and width 8.
    frame.reference = QRectF(std::floor(covered.left()), std::floor(covered.top()),
                             std::ceil(covered.width()), std::ceil(covered.height()));
    // The window stays the 1 x 1 square, keeping the same unscaled mapping when the picture is
    // drawn with this frame.
    frame.window = identity.reference;
    frame.unitsPerInch = 96;
    return frame;
}

void playWmf(const WmfFile& file, Bytes bytes, const WmfFrame& frame, Canvas& canvas,
             const QTransform& referenceToTarget, Budget& budget) {
    // The player sets the window and viewport to the frame before the
    // records run, as a program playing a placeable metafile does; the
    // records' own window then maps onto that frame.
    DcState initial;
    initial.mapMode = MmAnisotropic;
    const QRectF window = frame.window.isEmpty() ? frame.reference : frame.window;
    initial.windowOrg = window.topLeft();
    initial.windowExt = QPointF(window.width(), window.height());
    initial.viewportOrg = initial.windowOrg;
    initial.viewportExt = initial.windowExt;
    // Units per millimetre derived from unitsPerInch: 96 gives about 3.78, 1440 about 56.7.
    const double perMm = frame.unitsPerInch / 25.4;
    DeviceContext dc(perMm, perMm, initial);
    WmfPlayer player(file, bytes, dc, canvas, referenceToTarget, budget);
    player.run();
}

} // namespace gb::metafile
