// EMF+ objects: each kind read from its data with every count and size
// checked against the bytes that hold it.
#include "platform/pictures/emfplus_objects.h"

#include <QLinearGradient>
#include <array>
#include <cmath>
#include <cstring>

namespace gb::metafile::emfplus {

namespace {

// Path point flags.
constexpr std::uint32_t kPathCompressed = 0x4000, kPathRle = 0x1000, kPathRelative = 0x0800;
// Pixel formats whose pixels index a palette.
constexpr std::uint32_t kIndexedFormat = 0x00010000;
// Largest bitmap side an image object may have.
constexpr std::uint32_t kMaxImageSide = 32768;

// A signed 7-bit or 15-bit value of a relative point (15-bit values are
// stored high byte first, marked by the top bit).
double relativeValue(ByteReader& r) {
    // A first byte with its top bit set starts the two-byte form: for example 0xC0 0x01 gives
    // 0x4001, which is 0x4000 or more and so becomes 0x4001 - 0x8000 = -16383. A single byte of
    // 0x7F gives 127 - 128 = -1, and 0x3F stays 63.
    const std::uint8_t first = r.u8();
    if (first & 0x80) {
        const int v = ((first & 0x7F) << 8) | r.u8();
        return v >= 0x4000 ? v - 0x8000 : v;
    }
    return first >= 0x40 ? int(first) - 0x80 : int(first);
}

// Reads the version and the type, then the fields of that type. Any read past the end leaves the
// reader failed, and the final r.ok() check turns that into nothing, so a short brush is never
// half used.
std::optional<PlusBrush> readBrush(ByteReader& r) {
    r.u32(); // version
    const std::uint32_t type = r.u32();
    PlusBrush b;
    switch (type) {
    case 0: // solid colour
        b.brush = QBrush(argb(r.u32()));
        break;
    case 1: { // hatch: eight-pixel lines over a background
        static constexpr std::array<Qt::BrushStyle, 6> lines{Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                                             Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const std::uint32_t style = r.u32();
        const QColor fore = argb(r.u32());
        b.background = argb(r.u32());
        // Hatch styles outside the six known ones still draw, with a dense dotted pattern.
        b.brush = QBrush(fore, style < lines.size() ? lines[style] : Qt::Dense4Pattern);
        break;
    }
    case 3: // path gradient: its centre colour
        r.skip(8);
        b.brush = QBrush(argb(r.u32()));
        break;
    case 4: { // linear gradient across its rectangle
        r.skip(8);
        const std::optional<QRectF> box = readRect(r, false);
        const QColor start = argb(r.u32()), end = argb(r.u32());
        // Both colours are read before the box is checked, so a bad box rejects the brush only
        // after the reader has moved past the colours.
        if (!box)
            return std::nullopt;
        // The gradient runs from the rectangle's left edge to its right edge, so the colour
        // changes along x only. Its coordinates are world units, and fill() maps them to the
        // target.
        QLinearGradient g(box->topLeft(), box->topRight());
        g.setColorAt(0, start);
        g.setColorAt(1, end);
        b.brush = QBrush(g);
        break;
    }
    default: // textures are not kept
        b.brush = QBrush(Qt::gray);
        break;
    }
    return r.ok() ? std::optional<PlusBrush>(b) : std::nullopt;
}

// The optional fields follow in the order of their flag bits, and each set bit consumes its field.
// Skipping one in the wrong order would misread the brush that ends the pen.
std::optional<PlusPen> readPen(ByteReader& r) {
    r.u32(); // version
    r.u32(); // type
    const std::uint32_t flags = r.u32();
    r.u32(); // unit
    PlusPen pen;
    pen.width = r.f32();
    if (flags & 0x01)
        r.skip(24); // pen transform
    // Cap code 2 is round and 1 is square; every other value is flat.
    auto cap = [](std::uint32_t c) { return c == 2 ? Qt::RoundCap : c == 1 ? Qt::SquareCap : Qt::FlatCap; };
    if (flags & 0x02)
        pen.cap = cap(r.u32());
    if (flags & 0x04)
        r.u32(); // end cap: the start cap serves both ends
    if (flags & 0x08) {
        const std::uint32_t j = r.u32();
        pen.join = j == 1 ? Qt::BevelJoin : j == 2 ? Qt::RoundJoin : Qt::MiterJoin;
    }
    if (flags & 0x10)
        pen.miterLimit = r.f32();
    if (flags & 0x20) {
        static constexpr std::array<Qt::PenStyle, 5> styles{Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                            Qt::DashDotLine, Qt::DashDotDotLine};
        const std::uint32_t s = r.u32();
        pen.style = s < styles.size() ? styles[s] : Qt::DashLine;
    }
    if (flags & 0x40)
        r.u32();
    if (flags & 0x80)
        r.u32();
    // Each array flag is followed by a count. Flags 0x800 and 0x1000 count bytes and the others
    // count four-byte items, so flag 0x400 with n = 3 skips 12 bytes.
    for (std::uint32_t arrayFlag : {0x100u, 0x200u, 0x400u, 0x800u, 0x1000u}) {
        if (!(flags & arrayFlag))
            continue;
        const std::uint32_t n = r.u32();
        if (arrayFlag == 0x200)
            continue; // alignment: one value
        const std::size_t bytes = arrayFlag >= 0x800 ? n : std::size_t(n) * 4;
        r.skip(bytes);
    }
    const std::optional<PlusBrush> brush = readBrush(r);
    // The width must be finite and between 0 and 1e6. The brush must also parse, so a truncated
    // pen is dropped.
    if (!brush || !r.ok() || !std::isfinite(pen.width) || pen.width < 0 || pen.width > 1e6)
        return std::nullopt;
    pen.brush = *brush;
    // A miter limit that is not finite or is below 1 falls back to the default of 10.
    if (!std::isfinite(pen.miterLimit) || pen.miterLimit < 1)
        pen.miterLimit = 10;
    return pen;
}

// A path is its point count and flags, the points, and then one type byte per point, which may be
// run-length packed.
std::optional<QPainterPath> readPath(ByteReader& r, Budget& budget) {
    r.u32(); // version
    const std::uint32_t count = r.u32();
    const std::uint32_t flags = r.u32();
    if (!r.ok())
        return std::nullopt;
    const auto pts = readPoints(r, count, flags & kPathCompressed, flags & kPathRelative);
    // The budget is charged one unit per point before the type bytes are read.
    if (!pts || !budget.charge(count))
        return std::nullopt;
    std::vector<std::uint8_t> types;
    types.reserve(count);
    while (types.size() < count && r.ok()) {
        const std::uint8_t first = r.u8();
        // With run-length packing, a byte that has 0x40 set gives a run length in its low six bits
        // and is followed by the type to repeat. For example 0x45 0x01 adds five entries of type
        // 1. A run is cut short at count.
        if ((flags & kPathRle) && (first & 0x40)) {
            const std::uint8_t type = r.u8();
            for (int i = 0; i < (first & 0x3F) && types.size() < count; ++i)
                types.push_back(type);
        } else {
            types.push_back(first);
        }
    }
    // The loop ends with exactly count types unless the reader ran out, so this check makes
    // types[i] below safe to index.
    if (!r.ok())
        return std::nullopt;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (std::size_t i = 0; i < pts->size(); ++i) {
        const std::uint8_t t = types[i];
        const QPointF& p = (*pts)[i];
        // Type 0 starts a new figure. A path that is still empty also starts with a move, whatever
        // its first type says.
        if ((t & 0x07) == 0 || path.elementCount() == 0) {
            path.moveTo(p);
        } else if ((t & 0x07) == 3 && i + 2 < pts->size()) {
            path.cubicTo(p, (*pts)[i + 1], (*pts)[i + 2]);
            i += 2;
        } else {
            path.lineTo(p);
        }
        // After a Bezier segment, i points at its last point, so the close bit is taken from that
        // point's type.
        if (types[i] & 0x80)
            path.closeSubpath();
    }
    return path;
}

// Pixels of 1, 4 or 8 bits that index the palette stored before them,
// rows top first, the leftmost pixel in the highest bits of a byte.
std::optional<QImage> readIndexedPixels(ByteReader& r, std::uint32_t width, std::uint32_t height, std::int32_t stride,
                                        std::uint32_t bits, Budget& budget) {
    r.u32(); // palette flags
    const std::uint32_t count = r.u32();
    // The palette is limited to 256 entries and must fit in the remaining bytes at four bytes per
    // entry. Only 1, 4 and 8 bits per pixel are accepted.
    if (!r.ok() || count > 256 || count > r.remaining() / 4 || (bits != 1 && bits != 4 && bits != 8))
        return std::nullopt;
    QList<QRgb> colours;
    for (std::uint32_t i = 0; i < count; ++i)
        colours.push_back(QRgb(r.u32()));
    // The table is padded to 256 entries with black, so any 8-bit index has a colour.
    colours.resize(256, qRgb(0, 0, 0));
    // Each row must hold width × bits bits. For example width 10 at 4 bits needs 40 bits, so the
    // stride must be at least 5 bytes. All products are taken in 64 bits so they cannot overflow.
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || stride <= 0
        || std::uint64_t(stride) * 8 < std::uint64_t(width) * bits || std::uint64_t(stride) * height > r.remaining()
        || !budget.charge(std::uint64_t(width) * height))
        return std::nullopt;
    const Bytes pixels = r.take(std::size_t(stride) * height);
    QImage image(int(width), int(height), QImage::Format_Indexed8);
    if (image.isNull())
        return std::nullopt;
    image.setColorTable(colours);
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(stride);
        uchar* out = image.scanLine(int(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t bit = x * bits;
            // Worked example: x = 3 at 4 bits is bit 12, which is in byte 1, shifted by 8 - 4 - 4
            // = 0, so it is the low nibble. At 1 bit, x = 0 is shifted by 7 to take the top bit.
            out[x] = uchar((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
        }
    }
    return image;
}

std::optional<QImage> readImage(ByteReader& r, Budget& budget) {
    r.u32(); // version
    // A type other than 1 rejects the object, so images that are themselves metafiles give
    // nothing.
    if (r.u32() != 1) // only bitmaps; metafiles inside are not played
        return std::nullopt;
    const std::uint32_t width = r.u32(), height = r.u32();
    const std::int32_t stride = r.i32();
    const std::uint32_t format = r.u32();
    const std::uint32_t kind = r.u32();
    if (!r.ok())
        return std::nullopt;
    // The remaining data goes to Qt's image loader. The budget is charged by the decoded pixel
    // count, which is known only after loading.
    if (kind == 1) { // a PNG, JPEG, GIF or other compressed file
        const Bytes data = r.take(r.remaining());
        QImage image;
        if (!image.loadFromData(data.data(), int(std::min<std::size_t>(data.size(), INT32_MAX))))
            return std::nullopt;
        if (!budget.charge(std::uint64_t(image.width()) * std::uint64_t(image.height())))
            return std::nullopt;
        return image;
    }
    if (format & kIndexedFormat)
        return readIndexedPixels(r, width, height, stride, (format >> 8) & 0xFF, budget);
    QImage::Format qFormat;
    int bytesPerPixel = 4;
    switch (format) {
    case 0x00021005: qFormat = QImage::Format_RGB555; bytesPerPixel = 2; break;
    case 0x00021006: qFormat = QImage::Format_RGB16; bytesPerPixel = 2; break;
    case 0x0026200A: qFormat = QImage::Format_ARGB32; break;
    case 0x000E200B: qFormat = QImage::Format_ARGB32_Premultiplied; break;
    case 0x00022009: qFormat = QImage::Format_RGB32; break;
    case 0x00021808: qFormat = QImage::Format_BGR888; bytesPerPixel = 3; break;
    default: return std::nullopt;
    }
    // The stride must cover width × bytesPerPixel and every row must fit in the data. These checks
    // run before anything is allocated.
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || stride <= 0
        || std::uint64_t(stride) < std::uint64_t(width) * bytesPerPixel
        || std::uint64_t(stride) * height > r.remaining() || !budget.charge(std::uint64_t(width) * height))
        return std::nullopt;
    const Bytes pixels = r.take(std::size_t(stride) * height);
    QImage image(int(width), int(height), qFormat);
    if (image.isNull())
        return std::nullopt;
    // Rows are copied one by one, width × bytesPerPixel bytes each, because the data's stride can
    // differ from the QImage row length.
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(int(y)), pixels.data() + std::size_t(y) * std::size_t(stride),
                    std::size_t(width) * bytesPerPixel);
    return image;
}

std::optional<PlusFont> readFont(ByteReader& r) {
    r.u32(); // version
    PlusFont font;
    font.emSize = r.f32();
    font.unit = r.u32();
    font.style = r.u32();
    r.u32(); // reserved
    const std::uint32_t length = r.u32();
    // The family name is length UTF-16 units, so the name must fit in half of the remaining bytes.
    // A size that is not finite or not positive rejects the font.
    if (!r.ok() || length > r.remaining() / 2 || !std::isfinite(font.emSize) || font.emSize <= 0)
        return std::nullopt;
    for (std::uint32_t i = 0; i < length; ++i)
        font.family.append(QChar(r.u16()));
    return font;
}

std::optional<PlusFormat> readFormat(ByteReader& r) {
    r.skip(12); // version, flags, language
    PlusFormat f;
    // Values above 2 are clamped to 2, the far alignment.
    f.align = int(std::min<std::uint32_t>(r.u32(), 2));
    f.lineAlign = int(std::min<std::uint32_t>(r.u32(), 2));
    return r.ok() ? std::optional<PlusFormat>(f) : std::nullopt;
}

} // namespace

QColor argb(std::uint32_t v) {
    // QRgb uses the same 0xAARRGGBB layout, so the value is used unchanged.
    return QColor::fromRgba(QRgb(v));
}

// `count` points in the form the flags give; nothing when they do not fit.
std::optional<std::vector<QPointF>> readPoints(ByteReader& r, std::uint32_t count, bool compressed, bool relative) {
    // Two bytes is the smallest a relative point can take, one byte per axis. Points that use the
    // two-byte form, and so overrun, are caught by r.ok() below.
    const std::size_t each = relative ? 2 : compressed ? 4 : 8;
    if (count > r.remaining() / each)
        return std::nullopt;
    std::vector<QPointF> out;
    out.reserve(count);
    // Relative points add up from the origin, so the first one is an offset from (0, 0).
    QPointF at(0, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (relative) {
            const double dx = relativeValue(r);
            at += QPointF(dx, relativeValue(r));
            out.push_back(at);
        } else if (compressed) {
            const double x = r.i16();
            out.emplace_back(x, r.i16());
        } else {
            const double x = r.f32();
            out.emplace_back(x, r.f32());
        }
    }
    if (!r.ok())
        return std::nullopt;
    // Float points can hold infinities or NaNs, and such values reject the whole list.
    for (const QPointF& p : out)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return std::nullopt;
    return out;
}

std::optional<QRectF> readRect(ByteReader& r, bool compressed) {
    double v[4];
    for (double& x : v)
        x = compressed ? double(r.i16()) : double(r.f32());
    if (!r.ok() || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(v[3]))
        return std::nullopt;
    return QRectF(v[0], v[1], v[2], v[3]);
}

PlusObject readObject(int type, Bytes data, Budget& budget) {
    ByteReader r(data);
    // Turns an optional result into the variant; nothing becomes std::monostate, the empty slot.
    auto wrap = [](auto&& o) -> PlusObject { return o ? PlusObject(*o) : PlusObject(); };
    switch (type) {
    case 1: return wrap(readBrush(r));
    case 2: return wrap(readPen(r));
    case 3: return wrap(readPath(r, budget));
    case 5: return wrap(readImage(r, budget));
    case 6: return wrap(readFont(r));
    case 7: return wrap(readFormat(r));
    // Types not listed here, including 4, leave the slot empty.
    default: return {};
    }
}

} // namespace gb::metafile::emfplus
