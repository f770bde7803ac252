// EMF records: 32-bit fields after the record type and size; offsets to
// bitmaps and strings count from the start of the record.
#include "platform/pictures/emf_player.h"

#include "platform/pictures/metafile_region.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gb::metafile {

namespace {

// Record type numbers as they appear in EmfRecord::type; record() switches on them. The 16-bit
// point records PolyBezier16..PolylineTo16 (85..89) are in the same order as
// PolyBezier..PolylineTo (2..6), and the type mapping in record() relies on that.
enum EmfType : std::uint32_t {
    Header = 1, PolyBezier = 2, Polygon = 3, Polyline = 4, PolyBezierTo = 5, PolylineTo = 6,
    PolyPolyline = 7, PolyPolygon = 8, SetWindowExtEx = 9, SetWindowOrgEx = 10, SetViewportExtEx = 11,
    SetViewportOrgEx = 12, SetBrushOrgEx = 13, Eof = 14, SetPixelV = 15, SetMapMode = 17, SetBkMode = 18,
    SetPolyFillMode = 19, SetRop2 = 20, SetStretchBltMode = 21, SetTextAlign = 22, SetTextColor = 24,
    SetBkColor = 25, OffsetClipRgn = 26, MoveToEx = 27, SetMetaRgn = 28, ExcludeClipRect = 29,
    IntersectClipRect = 30, ScaleViewportExtEx = 31, ScaleWindowExtEx = 32, SaveDc = 33, RestoreDc = 34,
    SetWorldTransform = 35, ModifyWorldTransform = 36, SelectObject = 37, CreatePen = 38,
    CreateBrushIndirect = 39, DeleteObject = 40, AngleArc = 41, Ellipse = 42, Rectangle = 43,
    RoundRect = 44, Arc = 45, Chord = 46, Pie = 47, SelectPalette = 48, CreatePalette = 49, LineTo = 54,
    ArcTo = 55, PolyDraw = 56, SetArcDirection = 57, SetMiterLimit = 58, BeginPath = 59, EndPath = 60,
    CloseFigure = 61, FillPath = 62, StrokeAndFillPath = 63, StrokePath = 64, FlattenPath = 65,
    WidenPath = 66, SelectClipPath = 67, AbortPath = 68, GdiComment = 70, FillRgn = 71, FrameRgn = 72,
    InvertRgn = 73, PaintRgn = 74, ExtSelectClipRgn = 75, BitBlt = 76, StretchBlt = 77, MaskBlt = 78,
    SetDiBitsToDevice = 80, StretchDiBits = 81, ExtCreateFontIndirectW = 82, ExtTextOutA = 83,
    ExtTextOutW = 84, PolyBezier16 = 85, Polygon16 = 86, Polyline16 = 87, PolyBezierTo16 = 88,
    PolylineTo16 = 89, PolyPolyline16 = 90, PolyPolygon16 = 91, PolyDraw16 = 92, CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94, ExtCreatePen = 95, SmallTextOut = 108, AlphaBlend = 114,
    TransparentBlt = 116, GradientFill = 118,
};

// High bit of an object index: when set, the low bits name a built-in stock object, which is never
// looked up in, stored in or removed from the object table.
constexpr std::uint32_t kStock = 0x80000000u;

// Reads left, top, right, bottom and uses them as corner points without reordering, so a box
// written right-to-left has negative size until a caller normalizes it.
QRectF readBox(ByteReader& r) {
    const int l = r.i32(), t = r.i32(), rt = r.i32(), b = r.i32();
    return QRectF(QPointF(l, t), QPointF(rt, b));
}

// Reads x and then y as signed 32-bit values, the POINTL layout.
QPointF readPointL(ByteReader& r) {
    const int x = r.i32();
    const int y = r.i32();
    return QPointF(x, y);
}

// `chars` 16-bit units of text from `at` in a record (checked by the caller).
QString wideText(Bytes record, std::size_t at, std::uint32_t chars) {
    ByteReader r(record, at);
    QString text;
    text.reserve(qsizetype(chars));
    for (std::uint32_t i = 0; i < chars; ++i)
        text.append(QChar(char16_t(r.u16())));
    return text;
}

// Reads six floats in matrix order. Any value that is not finite or exceeds 1e12 in magnitude
// gives nothing, and so does a matrix that cannot be inverted; callers then leave the world
// transform as it was.
std::optional<QTransform> readXform(ByteReader& r) {
    const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(), dy = r.f32();
    for (double v : {m11, m12, m21, m22, dx, dy})
        if (!std::isfinite(v) || std::abs(v) > 1e12)
            return std::nullopt;
    const QTransform t(m11, m12, m21, m22, dx, dy);
    if (!t.isInvertible())
        return std::nullopt;
    return t;
}

// Region data (RGNDATA): a 32-byte header of rectangle kind, then the
// rectangles in device units. Anything that does not add up gives nothing.
std::optional<QRegion> readRegion(Bytes bytes, std::size_t at, std::size_t size, Budget& budget) {
    // Only the 32-byte header with rectangle kind 1 is accepted. The count check keeps every
    // 16-byte rectangle inside `size`: with a size of 64, (64 - 32) / 16 allows at most 2
    // rectangles. The budget is charged one unit per rectangle before any is read.
    constexpr std::uint32_t kHeaderSize = 32, kRectangles = 1;
    if (size < kHeaderSize)
        return std::nullopt;
    ByteReader r(bytes, at);
    const std::uint32_t headerSize = r.u32();
    const std::uint32_t type = r.u32();
    const std::uint32_t count = r.u32();
    // The stored region size is skipped.
    r.u32(); // region size
    readBox(r); // bounds (the rectangles give the area exactly)
    if (!r.ok() || headerSize != kHeaderSize || type != kRectangles || count > (size - kHeaderSize) / 16
        || !r.has(std::size_t(count) * 16) || !budget.charge(count))
        return std::nullopt;
    QRegion region;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int l = r.i32(), t = r.i32(), rt = r.i32(), b = r.i32();
        // Values are widened to long long before llabs, so even INT_MIN compares correctly. A
        // rectangle with any coordinate beyond kMaxRegionCoordinate, or with zero or inverted
        // size, is dropped alone without failing the region.
        const bool inRange = std::max({std::llabs(l), std::llabs(t), std::llabs(rt), std::llabs(b)})
                             <= kMaxRegionCoordinate;
        if (inRange && l < rt && t < b)
            region += QRect(QPoint(l, t), QPoint(rt - 1, b - 1));
    }
    return region;
}

// The first point is a moveTo and every later point a lineTo. An empty list gives an empty path,
// and `close` adds the closing segment back to the first point.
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

// Stock brush indices 0 to 4 run from white through three greys to black, and 5 is the null brush.
// Any other index, including 18 passed in by select, gives white.
BrushSpec stockBrush(std::uint32_t n) {
    BrushSpec b;
    switch (n) {
    case 0: b.color = Qt::white; break;
    case 1: b.color = QColor(192, 192, 192); break;
    case 2: b.color = QColor(128, 128, 128); break;
    case 3: b.color = QColor(64, 64, 64); break;
    case 4: b.color = Qt::black; break;
    case 5: b.kind = BrushSpec::Null; break;
    default: b.color = Qt::white; break;
    }
    return b;
}

// Walks the parsed record list, decodes each record's fields from the bytes and hands the drawing
// to Player. It keeps the file's handle table of pens, brushes, fonts and palettes and tracks
// which of them are selected in the DeviceContext.
class EmfPlayer {
public:
    EmfPlayer(const EmfFile& file, Bytes bytes, DeviceContext& dc, Canvas& canvas, const QTransform& toTarget,
              Budget& budget)
        : file_(file), bytes_(bytes), dc_(dc), player_(dc, canvas, toTarget, budget),
          objects_(std::clamp<std::size_t>(file.handleCount, 1, 65536)) {}

    // Each record costs one budget unit, charged before it is looked at. Play stops when the
    // budget runs out or at the first Eof, so records after Eof are never played. The header
    // record, first in the list, reaches the switch and does nothing.
    void run() {
        for (const EmfRecord& rec : file_.records) {
            if (!player_.budget().charge(1))
                break;
            if (rec.type == Eof)
                break;
            record(rec);
        }
    }

private:
    // Uses the mapping in force at the time of the call, so it reflects only the window, viewport
    // and world records played so far.
    QPainterPath toDevice(const QPainterPath& logical) const { return dc_.logicalToDevice().map(logical); }

    // `count` points of 4 or 8 bytes from `at`, or nothing when the record
    // cannot hold them.
    std::optional<std::vector<QPointF>> readPoints(const EmfRecord& rec, std::size_t at, std::uint64_t count,
                                                   bool small) {
        // Points are 4 bytes (two int16) or 8 bytes (two int32). Testing `at` first keeps the
        // subtraction from wrapping, and dividing avoids overflow in count * each. For example,
        // size 44 and at 28 leave 16 bytes, which hold 2 long points or 4 short ones.
        const std::size_t each = small ? 4 : 8;
        if (at > rec.size || count > (rec.size - at) / each)
            return std::nullopt;
        if (!player_.budget().charge(count))
            return std::nullopt;
        std::vector<QPointF> pts;
        pts.reserve(std::size_t(count));
        // The reader spans only this record, so no point can be read from the bytes that follow
        // it.
        ByteReader r(bytes_.subspan(rec.offset, rec.size), at);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (small) {
                const int x = r.i16();
                const int y = r.i16();
                pts.emplace_back(x, y);
            } else {
                pts.push_back(readPointL(r));
            }
        }
        return pts;
    }

    // Stock indices 0 to 5 and 18 set brushes; 6, 7 and 19 set solid pens (6 white, the others
    // black); 8 sets the null pen; 10 to 17 except 15 set default fonts, with 10, 11 and 16 using
    // Courier New; 15 clears the palette; other stock values do nothing. For other indices, an
    // unknown index or a palette object leaves the state unchanged.
    void select(std::uint32_t index) {
        DcState& st = dc_.state();
        if (index & kStock) {
            const std::uint32_t n = index & ~kStock;
            if (n <= 5 || n == 18) {
                st.brush = stockBrush(n);
            } else if (n == 6 || n == 7 || n == 19) {
                // The pen is reset to a default PenSpec before the colour is set, so the width and
                // style of the previous pen do not carry over.
                st.pen = PenSpec{};
                st.pen.color = n == 6 ? QColor(Qt::white) : QColor(Qt::black);
            } else if (n == 8) {
                st.pen = PenSpec{};
                st.pen.style = PsNull;
            } else if (n >= 10 && n <= 17 && n != 15) {
                st.font = FontSpec{};
                if (n == 10 || n == 11 || n == 16)
                    st.font.face = QStringLiteral("Courier New");
            } else if (n == 15) {
                st.palette.clear();
            }
            return;
        }
        const GdiObject* o = objects_.get(index);
        if (!o)
            return;
        if (const auto* pen = std::get_if<PenSpec>(o))
            st.pen = *pen;
        else if (const auto* brush = std::get_if<BrushSpec>(o))
            st.brush = *brush;
        else if (const auto* font = std::get_if<FontSpec>(o))
            st.font = *font;
    }

    // Index 0 and stock indices are ignored, so file records can never replace a stock object.
    void put(std::uint32_t index, GdiObject object) {
        if (index == 0 || (index & kStock))
            return;
        objects_.put(index, std::move(object));
    }

    // Where a record keeps a bitmap: its header (with colour table) and its
    // bits; nothing when either reaches outside the record.
    struct DibPlace {
        Bytes info, bits;
    };
    // A header size of 0 is rejected, but empty bits are allowed. Each offset is compared with the
    // record size before the remainder is taken, so the uint32 arithmetic cannot wrap. Both spans
    // are relative to the record start.
    std::optional<DibPlace> dibPlace(const EmfRecord& rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                                     std::uint32_t offBits, std::uint32_t cbBits) const {
        if (cbBmi == 0 || offBmi > rec.size || cbBmi > rec.size - offBmi || offBits > rec.size
            || cbBits > rec.size - offBits)
            return std::nullopt;
        const Bytes record = bytes_.subspan(rec.offset, rec.size);
        return DibPlace{record.subspan(offBmi, cbBmi), record.subspan(offBits, cbBits)};
    }

    // Decodes with the palette selected at this moment and only the given source rows.
    std::optional<DibImage> dib(const DibPlace& place, std::uint32_t usage, RowSpan rows) {
        return decodeDibParts(place.info, place.bits, usage, dc_.state().palette, rows);
    }

    // 32-bit bitmaps with their own alpha, as AlphaBlend uses them (the
    // rows premultiplied); only `rows` of them.
    std::optional<DibImage> alphaDib(const EmfRecord& rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                                     std::uint32_t offBits, std::uint32_t cbBits, RowSpan rows) {
        // Requires a header of at least 40 bytes. The bitmap must be 32 bits per pixel, with
        // compression 0 or 3, a positive width, a nonzero height, at most 64Mi pixels, and bits
        // large enough for width × |height| × 4 bytes. The products are 64-bit, so 32-bit inputs
        // cannot overflow them.
        if (cbBmi < 40 || offBmi > rec.size || cbBmi > rec.size - offBmi || offBits > rec.size
            || cbBits > rec.size - offBits)
            return std::nullopt;
        const Bytes record = bytes_.subspan(rec.offset, rec.size);
        ByteReader h(record, offBmi);
        // Header size field, skipped.
        h.u32();
        const std::int64_t w = h.i32(), hh = h.i32();
        // Plane count, skipped.
        h.u16();
        const int bits = h.u16();
        const std::uint32_t compression = h.u32();
        if (bits != 32 || (compression != 0 && compression != 3) || w <= 0 || hh == 0
            || w * std::abs(hh) > 64LL * 1024 * 1024 || std::uint64_t(w) * std::abs(hh) * 4 > cbBits)
            return std::nullopt;
        const int height = int(std::abs(hh));
        // Rows are clamped to the bitmap, and the image holds only those rows. For example, height
        // 100 with rows 90..120 gives first 90 and last 100, a 10-row image.
        const int first = std::clamp(rows.first, 0, height), last = std::clamp(rows.last, first, height);
        QImage image(int(w), last - first, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return std::nullopt;
        const std::uint8_t* src = record.data() + offBits;
        for (int row = first; row < last; ++row) {
            // A positive height means the rows are stored bottom-up, so for a height of 100, row 0
            // is read from stored row 99.
            const int stored = hh > 0 ? height - 1 - row : row;
            // The bytes are copied without conversion, so the stored pixels are taken as already
            // premultiplied. Rows of 32-bit pixels have no padding, so each stored row is exactly
            // w × 4 bytes.
            std::memcpy(image.scanLine(row - first), src + std::size_t(stored) * std::size_t(w) * 4,
                        std::size_t(w) * 4);
        }
        // The orientation, the first row held and the full height are kept with the partial image.
        return DibImage{image, hh > 0, first, height};
    }

    void blt(const EmfRecord& rec);
    void record(const EmfRecord& rec);

    const EmfFile& file_;
    Bytes bytes_;
    DeviceContext& dc_;
    Player player_;
    ObjectTable objects_;
};

// Shared by BitBlt, StretchBlt, MaskBlt, AlphaBlend and TransparentBlt. Fields start at 24, after
// the type, size and bounds: the destination box, the raster operation or blend value, the source
// origin, a 24-byte transform, the background colour, the usage and the bitmap offsets. Only
// StretchBlt, AlphaBlend and TransparentBlt then store source extents; the other types reuse the
// destination size.
void EmfPlayer::blt(const EmfRecord& rec) {
    ByteReader r(bytes_.subspan(rec.offset, rec.size), 24);
    const int xDest = r.i32(), yDest = r.i32(), cxDest = r.i32(), cyDest = r.i32();
    const std::uint32_t ropOrBlend = r.u32();
    const int xSrc = r.i32(), ySrc = r.i32();
    r.skip(24); // source transform
    const std::uint32_t bkColor = r.u32();
    (void)bkColor;
    const std::uint32_t usage = r.u32();
    const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    int cxSrc = cxDest, cySrc = cyDest;
    if (rec.type == StretchBlt || rec.type == AlphaBlend || rec.type == TransparentBlt) {
        cxSrc = r.i32();
        cySrc = r.i32();
    }
    if (!r.ok())
        return;
    const QRectF dest(xDest, yDest, cxDest, cyDest);
    const QRectF src(xSrc, ySrc, cxSrc, cySrc);
    // With no bitmap, BitBlt and StretchBlt become a pattern fill with their raster operation, and
    // the other types draw nothing.
    if (cbBmi == 0) {
        if (rec.type == BitBlt || rec.type == StretchBlt)
            player_.patBlt(dest, ropOrBlend);
        return;
    }
    const std::optional<DibPlace> place = dibPlace(rec, offBmi, cbBmi, offBits, cbBits);
    const std::optional<DibSize> shape = place ? dibSize(place->info) : std::nullopt;
    if (!shape)
        return;
    // The player picks the source rows the destination needs; nothing means the bitmap draws
    // nothing.
    const std::optional<RowSpan> rows = player_.bitmapRows(shape->size, src, dest);
    if (!rows)
        return;
    std::optional<DibImage> image;
    // Bit 24 of the blend value asks for per-pixel alpha. If alphaDib rejects the bitmap, the
    // ordinary decode below is used instead.
    if (rec.type == AlphaBlend && ((ropOrBlend >> 24) & 1))
        image = alphaDib(rec, offBmi, cbBmi, offBits, cbBits, *rows);
    if (!image)
        image = dib(*place, usage, *rows);
    if (!image)
        return;
    std::uint32_t rop = ropOrBlend;
    if (rec.type == AlphaBlend) {
        // Constant alpha sits in bits 16..23. For example, 0x01800000 has the alpha flag and a
        // constant alpha of 128, which is an opacity of about 0.50.
        const int constantAlpha = int((ropOrBlend >> 16) & 0xFF);
        if (constantAlpha < 255) {
            // Drawing at reduced opacity onto a transparent premultiplied image scales every
            // channel, alpha included.
            QImage faded = image->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QImage alpha(faded.size(), QImage::Format_ARGB32_Premultiplied);
            alpha.fill(Qt::transparent);
            QPainter p(&alpha);
            p.setOpacity(constantAlpha / 255.0);
            p.drawImage(0, 0, faded);
            p.end();
            image->image = alpha;
        }
        // The blending is already applied to the image, so it is drawn with the plain copy
        // operation, SRCCOPY.
        rop = 0x00CC0020;
    } else if (rec.type == TransparentBlt) {
        // Here the blend field holds the transparent colour reference. Pixels whose RGB equals it
        // become fully transparent, and alpha is ignored in the comparison.
        QImage keyed = image->image.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = colorFromRef(ropOrBlend, dc_.state().palette).rgb() & 0xFFFFFF;
        for (int y = 0; y < keyed.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
        image->image = keyed;
        rop = 0x00CC0020;
    } else if (rec.type == MaskBlt) {
        // MaskBlt is drawn with the copy operation whatever its raster operation field holds.
        rop = 0x00CC0020;
    }
    player_.bitmap(*image, src, dest, rop);
}

// The reader starts after the 8-byte type and size. Each case reads its own fields and checks
// r.ok() before acting, so a record too short for its fields draws nothing and leaves the state
// unchanged.
void EmfPlayer::record(const EmfRecord& rec) {
    const Bytes record = bytes_.subspan(rec.offset, rec.size);
    ByteReader r(record, 8);
    DcState& st = dc_.state();
    switch (rec.type) {
    case PolyBezier:
    case Polygon:
    case Polyline:
    case PolyBezierTo:
    case PolylineTo:
    case PolyBezier16:
    case Polygon16:
    case Polyline16:
    case PolyBezierTo16:
    case PolylineTo16: {
        // Bounds rectangle, skipped.
        r.skip(16);
        const std::uint32_t count = r.u32();
        if (!r.ok())
            break;
        // Only the 16-bit point types, 85 and above, reach this case with values that high.
        const bool small = rec.type >= PolyBezier16;
        // For example, Polyline16 (87) maps to 87 - 85 + 2 = 4, which is Polyline.
        const std::uint32_t kind = small ? rec.type - PolyBezier16 + PolyBezier : rec.type;
        // Points begin at 28: the 8-byte type and size, 16 bytes of bounds and the 4-byte count.
        const auto pts = readPoints(rec, 28, count, small);
        if (!pts || pts->empty())
            break;
        if (kind == PolylineTo) {
            player_.polylineTo(*pts);
        } else if (kind == PolyBezierTo) {
            player_.polyBezierTo(*pts);
        } else if (kind == PolyBezier) {
            // The curve starts at the first point, and each later group of three is two control
            // points and an end point. Leftover points are dropped: 7 points make two curves,
            // while 6 make one curve and drop 2.
            QPainterPath path((*pts)[0]);
            for (std::size_t i = 1; i + 2 < pts->size(); i += 3)
                path.cubicTo((*pts)[i], (*pts)[i + 1], (*pts)[i + 2]);
            player_.shape(path, false, true);
        } else {
            // The second argument is true only for polygons, the closed figures.
            player_.shape(polyPath(*pts, kind == Polygon), kind == Polygon, true);
        }
        break;
    }
    case PolyPolyline:
    case PolyPolygon:
    case PolyPolyline16:
    case PolyPolygon16: {
        r.skip(16);
        const std::uint32_t polys = r.u32();
        const std::uint32_t total = r.u32();
        // The reads so far reach offset 32, so once they succeed the record holds at least 32
        // bytes and the subtraction cannot wrap. Each per-polygon count takes 4 bytes.
        if (!r.ok() || polys > (rec.size - 32) / 4)
            break;
        std::vector<std::uint32_t> counts(polys);
        std::uint64_t sum = 0;
        for (auto& c : counts) {
            c = r.u32();
            sum += c;
        }
        // The counts must add up exactly to the total, which readPoints then fits into the record.
        // This also keeps every slice taken below inside the point list.
        if (!r.ok() || sum != total)
            break;
        const bool small = rec.type == PolyPolyline16 || rec.type == PolyPolygon16;
        // The points follow directly after the array of counts.
        const auto pts = readPoints(rec, 32 + std::size_t(polys) * 4, total, small);
        if (!pts)
            break;
        const bool closed = rec.type == PolyPolygon || rec.type == PolyPolygon16;
        QPainterPath path;
        std::size_t at = 0;
        for (std::uint32_t c : counts) {
            // Each polygon is its own subpath, and a count of zero adds an empty path.
            path.addPath(polyPath(std::vector<QPointF>(pts->begin() + at, pts->begin() + at + c), closed));
            at += c;
        }
        // All polygons are drawn as one path, so the fill rule applies across them together.
        player_.shape(path, closed, true);
        break;
    }
    case PolyDraw:
    case PolyDraw16: {
        r.skip(16);
        const std::uint32_t count = r.u32();
        if (!r.ok())
            break;
        const bool small = rec.type == PolyDraw16;
        const auto pts = readPoints(rec, 28, count, small);
        // One type byte per point follows the points.
        const std::size_t typesAt = 28 + std::size_t(count) * (small ? 4 : 8);
        // Once readPoints succeeds, typesAt is within the record, so this sum cannot wrap.
        if (!pts || typesAt + count > rec.size)
            break;
        // The drawing continues from the current position.
        QPainterPath path(st.currentPosition);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t type = record[typesAt + i];
            const QPointF& p = (*pts)[i];
            // Bits 1..2 of the type byte: 6 starts a new figure, 4 starts a Bézier over three
            // points, and any other value draws a line. Bit 0 closes the figure after the point.
            if ((type & 6) == 6) {
                path.moveTo(p);
            } else if ((type & 6) == 4 && i + 2 < count) {
                path.cubicTo(p, (*pts)[i + 1], (*pts)[i + 2]);
                // The two control points are consumed, so their own type bytes are never read.
                i += 2;
            } else {
                path.lineTo(p);
            }
            if (type & 1)
                path.closeSubpath();
        }
        // The current position moves to the last point given.
        st.currentPosition = pts->empty() ? st.currentPosition : pts->back();
        player_.shape(path, false, true);
        break;
    }
    case SetWindowExtEx: dc_.setWindowExt(readPointL(r)); break;
    case SetWindowOrgEx: dc_.setWindowOrg(readPointL(r)); break;
    case SetViewportExtEx: dc_.setViewportExt(readPointL(r)); break;
    case SetViewportOrgEx: dc_.setViewportOrg(readPointL(r)); break;
    // Reads the x numerator, x denominator, y numerator and y denominator.
    case ScaleViewportExtEx:
    case ScaleWindowExtEx: {
        const double xn = r.i32(), xd = r.i32(), yn = r.i32(), yd = r.i32();
        if (!r.ok())
            break;
        if (rec.type == ScaleViewportExtEx)
            dc_.scaleViewportExt(xn, xd, yn, yd);
        else
            dc_.scaleWindowExt(xn, xd, yn, yd);
        break;
    }
    case SetMapMode: dc_.setMapMode(int(r.u32())); break;
    // Mode 2 means opaque; any other value means transparent.
    case SetBkMode: st.opaqueBackground = r.u32() == 2; break;
    // Mode 2 means winding fill; any other value means alternate.
    case SetPolyFillMode: st.windingFill = r.u32() == 2; break;
    case SetRop2: st.rop2 = int(r.u32()); break;
    case SetTextAlign: st.textAlign = r.u32(); break;
    case SetTextColor: st.textColor = colorFromRef(r.u32(), st.palette); break;
    case SetBkColor: st.bkColor = colorFromRef(r.u32(), st.palette); break;
    // Direction 2 means clockwise.
    case SetArcDirection: st.clockwiseArcs = r.u32() == 2; break;
    case SetMiterLimit: {
        const std::uint32_t v = r.u32();
        // A limit of 1000 or more is replaced by 10.
        st.miterLimit = v < 1000 ? double(v) : 10.0;
        break;
    }
    case OffsetClipRgn: {
        const QPointF d = readPointL(r);
        // The logical offset is turned into a device displacement by mapping both it and the
        // origin and subtracting, so the translation cancels. For example, with scale 2 and
        // translation (5,5), an offset of (3,1) gives (11,7) - (5,5) = (6,2).
        const QTransform t = dc_.logicalToDevice();
        dc_.offsetClip(t.map(d) - t.map(QPointF(0, 0)));
        break;
    }
    case MoveToEx: player_.moveTo(readPointL(r)); break;
    case SetPixelV: {
        // The point is mapped to device units and filled as a 1×1 device rectangle in the given
        // colour.
        const QPointF at = dc_.logicalToDevice().map(readPointL(r));
        BrushSpec pixel;
        pixel.color = colorFromRef(r.u32(), st.palette);
        // This check covers both the point and the colour reads.
        if (!r.ok())
            break;
        QPainterPath dot;
        dot.addRect(QRectF(at, QSizeF(1, 1)));
        player_.fillDevice(dot, pixel);
        break;
    }
    case LineTo: player_.lineTo(readPointL(r)); break;
    case SetMetaRgn: dc_.setMetaRegion(); break;
    case ExcludeClipRect:
    case IntersectClipRect: {
        QPainterPath box;
        // Normalizing lets a box written right-to-left still clip.
        box.addRect(readBox(r).normalized());
        if (!r.ok())
            break;
        if (rec.type == IntersectClipRect)
            dc_.intersectClip(toDevice(box));
        else
            dc_.excludeClip(toDevice(box));
        break;
    }
    case SaveDc: dc_.save(); break;
    // The signed value is passed on as read.
    case RestoreDc: dc_.restore(r.i32()); break;
    case SetWorldTransform:
        if (const auto t = readXform(r))
            dc_.setWorldTransform(*t);
        break;
    case ModifyWorldTransform: {
        // The transform is read before the mode. Mode 1 resets to identity even when the transform
        // is invalid. Modes 2 and 3 multiply the new transform before or after the current world
        // transform (in Qt products the left factor is applied first), and mode 4 replaces it.
        // Other modes do nothing.
        const auto t = readXform(r);
        const std::uint32_t mode = r.u32();
        if (!r.ok())
            break;
        if (mode == 1)
            dc_.setWorldTransform(QTransform());
        else if (t && mode == 2)
            dc_.setWorldTransform(*t * st.world);
        else if (t && mode == 3)
            dc_.setWorldTransform(st.world * *t);
        else if (t && mode == 4)
            dc_.setWorldTransform(*t);
        break;
    }
    case SelectObject: select(r.u32()); break;
    case DeleteObject: {
        const std::uint32_t index = r.u32();
        // Stock objects are never removed.
        if (!(index & kStock))
            objects_.remove(index);
        break;
    }
    case CreatePen: {
        const std::uint32_t index = r.u32();
        PenSpec pen;
        pen.style = r.u32();
        // The pen width is taken as its absolute value; the next field, the y part of the width
        // point, is not used.
        pen.width = std::abs(r.i32());
        r.i32();
        pen.color = colorFromRef(r.u32(), st.palette);
        if (r.ok())
            put(index, pen);
        break;
    }
    case ExtCreatePen: {
        const std::uint32_t index = r.u32();
        r.skip(16); // pattern bitmap
        PenSpec pen;
        pen.style = r.u32();
        pen.width = r.u32();
        const std::uint32_t brushStyle = r.u32();
        pen.color = colorFromRef(r.u32(), st.palette);
        if (!r.ok())
            break;
        // Brush style 1 turns the pen into a null pen while keeping its flag bits.
        if (brushStyle == 1)
            pen.style = (pen.style & ~0xFu) | PsNull;
        if ((pen.style & 0xF0000) == 0) // cosmetic pens are one pixel wide
            pen.width = 0;
        if ((pen.style & 0xF) == 7) // user-defined dashes drawn solid
            pen.style &= ~0xFu;
        put(index, pen);
        break;
    }
    case CreateBrushIndirect: {
        const std::uint32_t index = r.u32();
        const std::uint32_t style = r.u32();
        BrushSpec brush;
        brush.color = colorFromRef(r.u32(), st.palette);
        brush.hatch = int(r.u32());
        // Style 1 is null, 2 is hatched, and any other style is solid.
        brush.kind = style == 1 ? BrushSpec::Null : style == 2 ? BrushSpec::Hatched : BrushSpec::Solid;
        if (r.ok())
            put(index, brush);
        break;
    }
    case CreateMonoBrush:
    case CreateDibPatternBrushPt: {
        const std::uint32_t index = r.u32();
        const std::uint32_t usage = r.u32();
        const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        if (!r.ok())
            break;
        BrushSpec brush;
        // If no bitmap decodes, the brush stays solid grey, but it is still stored so the handle
        // can be selected.
        brush.color = Qt::gray;
        const std::optional<DibPlace> place = dibPlace(rec, offBmi, cbBmi, offBits, cbBits);
        // A monochrome brush is a bitmap of bits, painted in the text and
        // background colours when it is used. A DIB pattern brush keeps the
        // colours of its table, even with two of them, as GDI draws it on a
        // colour device.
        std::optional<QImage> bits;
        // Only monochrome brushes try the bit decode. If it fails, the DIB decode below is tried.
        if (place && rec.type == CreateMonoBrush)
            bits = decodeMonochromeBits(place->info, place->bits);
        if (bits) {
            brush.kind = BrushSpec::Pattern;
            brush.pattern = *bits;
            brush.monochrome = true;
        } else if (auto image = place ? decodeDibParts(place->info, place->bits, usage == 1 ? 1 : 0, st.palette)
                                      : std::nullopt) {
            brush.kind = BrushSpec::Pattern;
            brush.pattern = image->image;
        }
        put(index, brush);
        break;
    }
    case ExtCreateFontIndirectW: {
        const std::uint32_t index = r.u32();
        FontSpec font;
        // LOGFONT fields in order. After the charset byte, 4 bytes are skipped.
        font.height = r.i32();
        font.width = r.i32();
        font.escapement = r.i32();
        r.i32(); // orientation
        font.weight = r.i32();
        font.italic = r.u8() != 0;
        font.underline = r.u8() != 0;
        font.strikeOut = r.u8() != 0;
        font.charset = r.u8();
        r.skip(4);
        QString face;
        // The face name is at most 32 UTF-16 units and ends at the first 0 or at the end of the
        // record; spaces around it are trimmed.
        for (int i = 0; i < 32 && r.has(2); ++i) {
            const char16_t c = r.u16();
            if (c == 0)
                break;
            face.append(QChar(c));
        }
        font.face = face.trimmed();
        if (r.ok())
            put(index, font);
        break;
    }
    case CreatePalette: {
        const std::uint32_t index = r.u32();
        r.u16(); // version
        // Each entry is 4 bytes: red, green, blue and a flag byte that is skipped. A short record
        // keeps the entries that fit.
        const std::uint32_t n = r.u16();
        PaletteSpec palette;
        for (std::uint32_t i = 0; i < n && r.has(4); ++i) {
            const int red = r.u8(), green = r.u8(), blue = r.u8();
            r.u8();
            palette.colors.push_back(qRgb(red, green, blue));
        }
        if (r.ok())
            put(index, palette);
        break;
    }
    case SelectPalette: {
        const std::uint32_t index = r.u32();
        // Any stock palette clears the palette, and a handle that holds something other than a
        // palette does nothing.
        if (index & kStock) {
            st.palette.clear();
        } else if (const GdiObject* o = objects_.get(index)) {
            if (const auto* palette = std::get_if<PaletteSpec>(o))
                st.palette = palette->colors;
        }
        break;
    }
    case Ellipse:
    case Rectangle: {
        const QRectF box = readBox(r).normalized();
        if (!r.ok())
            break;
        QPainterPath path;
        if (rec.type == Ellipse)
            path.addEllipse(box);
        else
            path.addRect(box);
        player_.shape(path, true, true);
        break;
    }
    case RoundRect: {
        const QRectF box = readBox(r).normalized();
        const QPointF corner = readPointL(r);
        if (!r.ok())
            break;
        QPainterPath path;
        // The corner gives full ellipse sizes, which are halved to radii. For example, (20,10)
        // gives radii 10 and 5.
        path.addRoundedRect(box, std::abs(corner.x()) / 2, std::abs(corner.y()) / 2);
        player_.shape(path, true, true);
        break;
    }
    case Arc:
    case Chord:
    case Pie:
    case ArcTo: {
        // The box is passed on as read, without normalizing.
        const QRectF box = readBox(r);
        const QPointF start = readPointL(r);
        const QPointF end = readPointL(r);
        if (!r.ok())
            break;
        if (rec.type == ArcTo) {
            player_.arcTo(box, start, end);
            break;
        }
        // Only Arc is left open; Chord and Pie are closed figures.
        const ArcKind kind = rec.type == Arc ? ArcKind::Arc : rec.type == Pie ? ArcKind::Pie : ArcKind::Chord;
        player_.shape(player_.arcPath(box, start, end, kind), kind != ArcKind::Arc, true);
        break;
    }
    case BeginPath: player_.beginPath(); break;
    case EndPath: player_.endPath(); break;
    case CloseFigure: player_.closeFigure(); break;
    case AbortPath: player_.abortPath(); break;
    case FillPath: player_.paintPath(true, false); break;
    case StrokePath: player_.paintPath(false, true); break;
    case StrokeAndFillPath: player_.paintPath(true, true); break;
    case WidenPath: player_.widenPath(); break;
    case SelectClipPath: player_.clipToPath(int(r.u32())); break;
    case ExtSelectClipRgn: {
        const std::uint32_t size = r.u32();
        const int mode = int(r.u32());
        // Region data starts at 16, after the type, size, data size and mode. Zero-length data is
        // allowed.
        if (!r.ok() || size > rec.size - 16)
            break;
        // With no data, mode 5 resets the clip, and any other mode does nothing.
        if (size == 0) {
            if (mode == 5)
                dc_.combineClip(std::nullopt, 5);
            break;
        }
        // Region rectangles are already device units, so no logical mapping is applied.
        if (auto region = readRegion(bytes_, rec.offset + 16, size, player_.budget()))
            dc_.combineClip(regionPath(*region), mode);
        break;
    }
    case FillRgn:
    case FrameRgn:
    case PaintRgn:
    case InvertRgn: {
        r.skip(16);
        const std::uint32_t size = r.u32();
        // Region data sits at 28 for PaintRgn and InvertRgn (header, bounds and size). FillRgn
        // adds a brush index (32), and FrameRgn adds the index plus a width and height (40).
        std::size_t at = 28;
        BrushSpec brush = st.brush;
        int frameWidth = 0, frameHeight = 0;
        if (rec.type == FillRgn || rec.type == FrameRgn) {
            const std::uint32_t index = r.u32();
            at = rec.type == FillRgn ? 32 : 40;
            if (rec.type == FrameRgn) {
                // The border's width and height are logical; the region is in device units.
                const QTransform t = dc_.logicalToDevice();
                const double w = r.i32(), h = r.i32(), most = kMaxRegionCoordinate;
                // Each border size is the length of the logical width or height vector under the
                // linear part of the mapping, capped. For example, a plain scale of 2 turns a
                // width of 3 into 6.
                frameWidth = int(std::lround(std::min(std::hypot(w * t.m11(), w * t.m12()), most)));
                frameHeight = int(std::lround(std::min(std::hypot(h * t.m21(), h * t.m22()), most)));
            }
            if (index & kStock) {
                brush = stockBrush(index & ~kStock);
            } else {
                const GdiObject* o = objects_.get(index);
                const auto* b = o ? std::get_if<BrushSpec>(o) : nullptr;
                // FillRgn or FrameRgn with an unknown or non-brush index draws nothing.
                if (!b)
                    break;
                brush = *b;
            }
        }
        if (!r.ok() || at > rec.size || size > rec.size - at)
            break;
        const auto region = readRegion(bytes_, rec.offset + at, size, player_.budget());
        if (!region)
            break;
        if (rec.type == InvertRgn)
            invertDevice(player_, regionPath(*region));
        else if (rec.type == FrameRgn)
            player_.fillDevice(regionPath(regionFrame(*region, frameWidth, frameHeight)), brush);
        else
            player_.fillDevice(regionPath(*region), brush);
        break;
    }
    case BitBlt:
    case StretchBlt:
    case MaskBlt:
    case AlphaBlend:
    case TransparentBlt:
        blt(rec);
        break;
    case StretchDiBits:
    case SetDiBitsToDevice: {
        r.skip(16);
        // Both records share this layout after the bounds: destination origin, source box, bitmap
        // offsets and usage. StretchDiBits then adds a raster operation and destination extents.
        const int xDest = r.i32(), yDest = r.i32(), xSrc = r.i32(), ySrc = r.i32(), cxSrc = r.i32(), cySrc = r.i32();
        const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        const std::uint32_t usage = r.u32();
        // SetDiBitsToDevice always copies and keeps the source size.
        std::uint32_t rop = 0x00CC0020;
        int cxDest = cxSrc, cyDest = cySrc;
        if (rec.type == StretchDiBits) {
            rop = r.u32();
            cxDest = r.i32();
            cyDest = r.i32();
        }
        if (!r.ok())
            break;
        const std::optional<DibPlace> place = dibPlace(rec, offBmi, cbBmi, offBits, cbBits);
        const std::optional<DibSize> shape = place ? dibSize(place->info) : std::nullopt;
        if (!shape)
            break;
        QRectF src(xSrc, ySrc, cxSrc, cySrc);
        // For bottom-up bitmaps the source y counts from the bottom. For example, height 100, ySrc
        // 10 and cySrc 20 give a top of 70.
        if (shape->bottomUp)
            src.moveTop(shape->size.height() - ySrc - cySrc);
        const QRectF dest(xDest, yDest, cxDest, cyDest);
        const std::optional<RowSpan> rows = player_.bitmapRows(shape->size, src, dest);
        if (!rows)
            break;
        if (const auto image = dib(*place, usage, *rows))
            player_.bitmap(*image, src, dest, rop);
        break;
    }
    case ExtTextOutA:
    case ExtTextOutW: {
        r.skip(16); // bounds
        r.u32();    // graphics mode
        r.skip(8);  // scales
        const QPointF reference = readPointL(r);
        const std::uint32_t chars = r.u32();
        const std::uint32_t offString = r.u32();
        const std::uint32_t options = r.u32();
        const QRectF rect = readBox(r);
        const std::uint32_t offDx = r.u32();
        if (!r.ok())
            break;
        // ANSI text is one byte per character, wide text two.
        const std::size_t charSize = rec.type == ExtTextOutW ? 2 : 1;
        // Testing the offset first keeps the subtraction from wrapping, and dividing avoids
        // overflow.
        if (offString > rec.size || chars > (rec.size - offString) / charSize)
            break;
        std::vector<double> dx;
        const std::size_t dxStep = (options & 0x2000) ? 8 : 4; // ETO_PDY: x and y advances
        // Advances are used only when an offset is given and all of them fit in the record;
        // otherwise the list stays empty.
        if (offDx != 0 && offDx <= rec.size && chars <= (rec.size - offDx) / dxStep) {
            ByteReader d(record, offDx);
            dx.reserve(chars);
            for (std::uint32_t i = 0; i < chars; ++i) {
                dx.push_back(d.i32());
                if (dxStep == 8)
                    d.i32();
            }
        }
        std::optional<QRectF> box;
        // The rectangle is kept only when option bit 0x2 (opaque) or 0x4 (clipped) is set.
        if (options & 0x6)
            box = rect;
        if (rec.type == ExtTextOutW)
            player_.text(reference, sourceTextOf(wideText(record, offString, chars)), std::move(dx), options, box);
        else
            player_.ansiText(reference, record.subspan(offString, chars), std::move(dx), options, box);
        break;
    }
    case SmallTextOut: {
        const QPointF reference = readPointL(r);
        const std::uint32_t chars = r.u32();
        const std::uint32_t options = r.u32();
        r.u32();   // graphics mode
        r.skip(8); // scales
        std::optional<QRectF> box;
        // Option 0x100 means no rectangle is stored.
        if (!(options & 0x100))
            box = readBox(r);
        if (!r.ok())
            break;
        // Option 0x200 means one-byte characters.
        const bool small = (options & 0x200) != 0;
        const std::size_t at = r.position();
        // The reads succeeded, so `at` is within the record and the subtraction cannot wrap.
        if (chars > (rec.size - at) / (small ? 1 : 2))
            break;
        if (!(options & 0x6))
            box = std::nullopt;
        if (small)
            player_.ansiText(reference, record.subspan(at, chars), {}, options & 0x6, box);
        else
            player_.text(reference, sourceTextOf(wideText(record, at, chars)), {}, options & 0x6, box);
        break;
    }
    case GradientFill: {
        r.skip(16);
        const std::uint32_t vertices = r.u32();
        const std::uint32_t shapes = r.u32();
        const std::uint32_t mode = r.u32();
        // Each vertex takes 16 bytes after the 36-byte fixed part.
        if (!r.ok() || vertices > (rec.size - 36) / 16)
            break;
        struct Vertex {
            QPointF p;
            QColor c;
        };
        std::vector<Vertex> vs;
        for (std::uint32_t i = 0; i < vertices; ++i) {
            const QPointF p = readPointL(r);
            // Colour channels are 16-bit, and the high byte is kept, so 0xFF00 becomes 255.
            const int red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
            r.u16();
            vs.push_back({p, QColor(red, green, blue)});
        }
        // Mode 2 shapes are triangles of three 4-byte indices; all other modes are rectangles of
        // two.
        const std::size_t each = mode == 2 ? 12 : 8;
        if (!r.ok() || shapes > r.remaining() / each || !player_.budget().charge(shapes))
            break;
        for (std::uint32_t i = 0; i < shapes; ++i) {
            const std::uint32_t a = r.u32(), b = r.u32(), c = mode == 2 ? r.u32() : 0;
            // Only shapes with an index past the vertex list are skipped. Rectangles use c = 0,
            // which is within the list whenever any vertex exists.
            if (a >= vs.size() || b >= vs.size() || c >= vs.size())
                continue;
            QPainterPath area;
            BrushSpec solid;
            if (mode == 2) {
                area = polyPath({vs[a].p, vs[b].p, vs[c].p}, true);
                // The area is filled with one flat colour, the average of its vertices. For
                // example, reds of 255, 0 and 0 give 85.
                solid.color = QColor((vs[a].c.red() + vs[b].c.red() + vs[c].c.red()) / 3,
                                     (vs[a].c.green() + vs[b].c.green() + vs[c].c.green()) / 3,
                                     (vs[a].c.blue() + vs[b].c.blue() + vs[c].c.blue()) / 3);
            } else {
                area.addRect(QRectF(vs[a].p, vs[b].p).normalized());
                solid.color = QColor((vs[a].c.red() + vs[b].c.red()) / 2, (vs[a].c.green() + vs[b].c.green()) / 2,
                                     (vs[a].c.blue() + vs[b].c.blue()) / 2);
            }
            // Vertex positions are logical, so the area is mapped to device units before filling.
            player_.fillDevice(toDevice(area), solid);
        }
        break;
    }
    // These types are consumed without drawing anything.
    case Header:
    case GdiComment: // includes EMF+ records; the GDI records carry the drawing
    case SetBrushOrgEx:
    case SetStretchBltMode:
    case FlattenPath:
    case AngleArc:
    default: break;
    }
}

} // namespace

// The frame, in 0.01 mm, is preferred and converted to device pixels at pixels / (mm × 100). For
// example, 1920 pixels over 320 mm gives 0.06, so a frame 10000 wide becomes 600 pixels. Results
// narrower than half a pixel, or not finite, fall back to the bounds.
std::optional<QRectF> emfFrame(const EmfFile& file) {
    const EmfRect& f = file.frame;
    if (f.width() > 0 && f.height() > 0 && file.devicePixelsX > 0 && file.devicePixelsY > 0
        && file.deviceMillimetersX > 0 && file.deviceMillimetersY > 0) {
        const double px = double(file.devicePixelsX) / (file.deviceMillimetersX * 100.0);
        const double py = double(file.devicePixelsY) / (file.deviceMillimetersY * 100.0);
        const QRectF r(f.left * px, f.top * py, double(f.width()) * px, double(f.height()) * py);
        if (r.width() >= 0.5 && r.height() >= 0.5 && std::isfinite(r.width()) && std::isfinite(r.height()))
            return r;
    }
    const EmfRect& b = file.bounds;
    // Both extents must be non-negative and at least one positive. The inclusive bounds get one
    // added to each extent, so 0..99 by 0..49 becomes 100×50.
    if (b.width() >= 0 && b.height() >= 0 && (b.width() > 0 || b.height() > 0))
        return QRectF(b.left, b.top, double(b.width()) + 1, double(b.height()) + 1);
    return std::nullopt;
}

void playEmf(const EmfFile& file, Bytes bytes, Canvas& canvas, const QTransform& deviceToTarget, Budget& budget) {
    // Pixels per millimetre on the reference device, or 0 when the millimetre size is not
    // positive.
    const double perMmX = file.deviceMillimetersX > 0 ? double(file.devicePixelsX) / file.deviceMillimetersX : 0;
    const double perMmY = file.deviceMillimetersY > 0 ? double(file.devicePixelsY) / file.deviceMillimetersY : 0;
    DeviceContext dc(perMmX, perMmY);
    EmfPlayer player(file, bytes, dc, canvas, deviceToTarget, budget);
    // All records are played before this returns.
    player.run();
}

} // namespace gb::metafile
