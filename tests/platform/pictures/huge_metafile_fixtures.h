// Metafiles whose headers declare a natural size of metres (12000 x 15000
// pixels at 96 per inch) but hold only a few records: a ground, rectangles,
// an ellipse, a clip hole, a hatched and a pattern brush, text and a
// stretched bitmap. Shared by the tests and the metafile benchmark.
#pragma once

#include "test_metafile_builder.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <vector>

namespace gb::test::huge {

// Natural size in pixels at 96 per inch.
constexpr int kWidth = 12000;
constexpr int kHeight = 15000;

// Where things are, in natural pixels.
const QRect kRedBox(1000, 1000, 4000, 3000);
const QRect kClipHole(2500, 2000, 1000, 1000); // cut out of the red box
const QRect kEllipseBox(7000, 1500, 4000, 3000);
const QRect kHatchBox(1000, 6000, 4000, 3000);
const QRect kPatternBox(7000, 6000, 4000, 3000);
const QRect kBitmapBox(1000, 10000, 4000, 4000); // 2 x 2 bitmap, one colour per quarter
const QPoint kTextOrigin(7000, 12000);           // baseline start of 400-pixel text
constexpr int kTextPixels = 400;
// A photo-sized bitmap, large enough that a view decodes only the rows it
// shows: drawn upright, and turned upside down (a negative height).
const QRect kPhotoBox(7000, 12500, 1900, 2300);
const QRect kFlippedPhotoBox(9100, 12500, 1900, 2300);
constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;

const QColor kGround(255, 255, 200);
const QColor kRed(220, 0, 0);
const QColor kBlue(0, 0, 200);
const QColor kHatch(0, 128, 0);
const QColor kHatchGround(255, 255, 255);
const QColor kPatternA(0, 0, 0);
const QColor kPatternB(255, 160, 0);
// The bitmap's quarters: top left, top right, bottom left, bottom right.
const QColor kBitmap[4] = {QColor(255, 0, 255), QColor(0, 200, 200), QColor(90, 60, 30), QColor(40, 40, 40)};

// A point and the colour the picture has there.
struct Spot {
    const char* what;
    QPoint at;
    QColor color;
};

inline std::vector<Spot> spots() {
    return {
        {"ground", QPoint(500, 500), kGround},
        {"ground far corner", QPoint(kWidth - 200, kHeight - 200), kGround},
        {"red box", QPoint(1500, 3500), kRed},
        {"clip hole", kClipHole.center(), kGround},
        {"ellipse", kEllipseBox.center(), kBlue},
        {"beside the ellipse", kEllipseBox.topLeft() + QPoint(150, 150), kGround},
        {"bitmap top left", kBitmapBox.topLeft() + QPoint(1000, 1000), kBitmap[0]},
        {"bitmap top right", kBitmapBox.topLeft() + QPoint(3000, 1000), kBitmap[1]},
        {"bitmap bottom left", kBitmapBox.topLeft() + QPoint(1000, 3000), kBitmap[2]},
        {"bitmap bottom right", kBitmapBox.topLeft() + QPoint(3000, 3000), kBitmap[3]},
    };
}

inline std::uint32_t colorRef(const QColor& c) {
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

// A packed bottom-up 24-bit DIB (info header and rows); `rows` top first.
inline QByteArray packedDib(const std::vector<std::vector<QColor>>& rows) {
    const int h = int(rows.size());
    const int w = int(rows.front().size());
    const int stride = (w * 3 + 3) / 4 * 4;
    QByteArray out;
    for (std::uint32_t v : {40u, std::uint32_t(w), std::uint32_t(h)})
        EmfBuilder::append32(out, v);
    EmfBuilder::append16(out, 1);
    EmfBuilder::append16(out, 24);
    for (std::uint32_t v : {0u, std::uint32_t(stride * h), 3780u, 3780u, 0u, 0u})
        EmfBuilder::append32(out, v);
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (const QColor& c : rows[std::size_t(y)]) {
            row.append(char(c.blue()));
            row.append(char(c.green()));
            row.append(char(c.red()));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        out.append(row);
    }
    return out;
}

// An 8 x 8 checkerboard of 2-pixel squares for the pattern brush.
inline QByteArray patternDib() {
    std::vector<std::vector<QColor>> rows(8, std::vector<QColor>(8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rows[std::size_t(y)][std::size_t(x)] = ((x / 2 + y / 2) % 2) ? kPatternB : kPatternA;
    return packedDib(rows);
}

inline QByteArray bitmapDib() {
    return packedDib({{kBitmap[0], kBitmap[1]}, {kBitmap[2], kBitmap[3]}});
}

// Red grows to the right and green downwards; blue changes from each pixel
// to the next, so a row or column out of place shows.
inline QByteArray photoDib(int width = kPhotoWidth, int height = kPhotoHeight) {
    auto rows = std::vector<std::vector<QColor>>(std::size_t(height), std::vector<QColor>(std::size_t(width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[std::size_t(y)][std::size_t(x)] =
                QColor(x * 255 / (width - 1), y * 255 / (height - 1), (x * 7 ^ y * 13) & 0xFF);
    return packedDib(rows);
}

// The three bitmaps both metafiles draw, each through the metafile's own
// stretching record: stretch(destination, turned over, source size, DIB).
template <typename Stretch>
void drawBitmaps(Stretch stretch) {
    stretch(kBitmapBox, false, QSize(2, 2), bitmapDib());
    const QByteArray photo = photoDib();
    stretch(kPhotoBox, false, QSize(kPhotoWidth, kPhotoHeight), photo);
    stretch(kFlippedPhotoBox, true, QSize(kPhotoWidth, kPhotoHeight), photo);
}

// An EMF StretchDIBits record (a negative height turns the bitmap over).
inline void emfStretchDib(EmfBuilder& emf, const QRect& dest, bool flipped, QSize source, const QByteArray& dib) {
    using B = EmfBuilder;
    QByteArray body;
    for (int v : {dest.x(), dest.y(), dest.x() + dest.width(), dest.y() + dest.height()})
        B::append32(body, B::i(v)); // bounds
    const int top = flipped ? dest.y() + dest.height() : dest.y();
    for (int v : {dest.x(), top, 0, 0, source.width(), source.height()})
        B::append32(body, B::i(v)); // destination origin, source rectangle
    for (std::uint32_t v : {80u, 40u, 120u, std::uint32_t(dib.size() - 40), 0u, 0x00CC0020u})
        B::append32(body, v); // header at 80, bits at 120, RGB, SRCCOPY
    B::append32(body, B::i(dest.width()));
    B::append32(body, B::i(flipped ? -dest.height() : dest.height()));
    body.append(dib);
    emf.raw(81, body);
}

// A placeable WMF of 24000 x 30000 units at 192 units per inch; `shrink`
// gives the same drawing a natural size that many times smaller.
inline QByteArray hugeWmf(int shrink = 1) {
    constexpr int u = 2; // units per natural pixel
    auto lo = [](const QColor& c) { return int(colorRef(c) & 0xFFFF); };
    auto hi = [](const QColor& c) { return int(colorRef(c) >> 16); };
    // Rectangle, Ellipse, ExcludeClipRect: bottom, right, top, left.
    auto box = [](const QRect& r) {
        return std::vector<int>{(r.y() + r.height()) * u, (r.x() + r.width()) * u, r.y() * u, r.x() * u};
    };
    auto solid = [&](const QColor& c) { return std::vector<int>{0, lo(c), hi(c), 0}; };
    WmfBuilder wmf;
    // Objects take the lowest free slot: 0 the null pen, then brushes.
    wmf.record(0x02FA, {5, 0, 0, 0, 0});                  // CreatePenIndirect: null pen, slot 0
    wmf.record(0x012D, {0});                              // SelectObject
    wmf.record(0x02FC, solid(kGround));                   // slot 1
    wmf.record(0x012D, {1});
    wmf.record(0x041B, box(QRect(0, 0, kWidth, kHeight))); // Rectangle: the ground
    wmf.record(0x01F0, {1});                              // DeleteObject
    wmf.record(0x0415, box(kClipHole));                   // ExcludeClipRect
    wmf.record(0x02FC, solid(kRed));                      // slot 1
    wmf.record(0x012D, {1});
    wmf.record(0x041B, box(kRedBox));
    wmf.record(0x01F0, {1});
    wmf.record(0x02FC, solid(kBlue));
    wmf.record(0x012D, {1});
    wmf.record(0x0418, box(kEllipseBox)); // Ellipse
    wmf.record(0x01F0, {1});
    wmf.record(0x0201, {lo(kHatchGround), hi(kHatchGround)});    // SetBkColor
    wmf.record(0x0102, {2});                                      // SetBkMode: opaque
    wmf.record(0x02FC, {2, lo(kHatch), hi(kHatch), 5});           // hatched, diagonal cross
    wmf.record(0x012D, {1});
    wmf.record(0x041B, box(kHatchBox));
    wmf.record(0x01F0, {1});
    QByteArray pattern;
    EmfBuilder::append16(pattern, 5); // BS_DIBPATTERNPT
    EmfBuilder::append16(pattern, 0); // RGB colours
    pattern.append(patternDib());
    wmf.rawRecord(0x0142, pattern); // DibCreatePatternBrush
    wmf.record(0x012D, {1});
    wmf.record(0x041B, box(kPatternBox));
    wmf.record(0x01F0, {1});
    drawBitmaps([&](const QRect& dest, bool flipped, QSize source, const QByteArray& dib) {
        // StretchDib: SRCCOPY, RGB colours, the source rectangle, the
        // destination (a negative height turns the bitmap over).
        QByteArray body;
        const int top = flipped ? dest.y() + dest.height() : dest.y();
        const int height = flipped ? -dest.height() : dest.height();
        for (int v : {0x0020, 0x00CC, 0, source.height(), source.width(), 0, 0, height * u, dest.width() * u,
                      top * u, dest.x() * u})
            EmfBuilder::append16(body, std::uint16_t(v));
        body.append(dib);
        wmf.rawRecord(0x0F43, body);
    });
    // Arial, 400 pixels high, black, on transparent ground.
    std::vector<int> font = {-kTextPixels * u, 0, 0, 0, 700, 0, 0, 0, 0};
    const QByteArray face("Arial");
    for (int i = 0; i < 16; ++i)
        font.push_back((i * 2 < face.size() ? uchar(face[i * 2]) : 0)
                       | (i * 2 + 1 < face.size() ? uchar(face[i * 2 + 1]) << 8 : 0));
    wmf.record(0x02FB, font); // CreateFontIndirect, slot 1
    wmf.record(0x012D, {1});
    wmf.record(0x0102, {1});    // SetBkMode: transparent
    wmf.record(0x012E, {24});   // SetTextAlign: baseline
    wmf.record(0x0209, {0, 0}); // SetTextColor: black
    const QByteArray text("Glimmer");
    std::vector<int> out = {int(text.size())};
    for (int i = 0; i < text.size(); i += 2)
        out.push_back(uchar(text[i]) | (i + 1 < text.size() ? uchar(text[i + 1]) << 8 : 0));
    out.push_back(kTextOrigin.y() * u);
    out.push_back(kTextOrigin.x() * u);
    wmf.record(0x0521, out); // TextOut
    return wmf.bytes(true, 0, 0, kWidth * u, kHeight * u, 96 * u * shrink, 8);
}

// An EMF whose frame (0.01 mm) is 12000 x 15000 pixels at 96 per inch, on a
// reference device of 96 pixels per inch, so device units are natural pixels;
// `shrink` gives the same drawing a natural size that many times smaller.
inline QByteArray hugeEmf(int shrink = 1) {
    using B = EmfBuilder;
    auto rect = [](B& emf, std::uint32_t type, const QRect& r) {
        emf.record(type, {B::i(r.x()), B::i(r.y()), B::i(r.x() + r.width()), B::i(r.y() + r.height())});
    };
    B emf(kWidth * 2540 / 96 / shrink, kHeight * 2540 / 96 / shrink, 8, 960 * shrink, 254);
    emf.record(37, {0x80000008u});                           // SelectObject: stock null pen
    emf.record(39, {1, 0, colorRef(kGround), 0});            // CreateBrushIndirect
    emf.record(37, {1});
    rect(emf, 43, QRect(0, 0, kWidth, kHeight));             // Rectangle: the ground
    rect(emf, 29, kClipHole);                                // ExcludeClipRect
    emf.record(39, {2, 0, colorRef(kRed), 0});
    emf.record(37, {2});
    rect(emf, 43, kRedBox);
    emf.record(39, {3, 0, colorRef(kBlue), 0});
    emf.record(37, {3});
    rect(emf, 42, kEllipseBox); // Ellipse
    emf.record(25, {colorRef(kHatchGround)}); // SetBkColor
    emf.record(18, {2});                       // SetBkMode: opaque
    emf.record(39, {4, 2, colorRef(kHatch), 5});
    emf.record(37, {4});
    rect(emf, 43, kHatchBox);
    const QByteArray pattern = patternDib();
    QByteArray brush;
    for (std::uint32_t v : {5u, 0u, 32u, 40u, 72u, std::uint32_t(pattern.size() - 40)})
        B::append32(brush, v); // index, RGB, header at 32, bits after it
    brush.append(pattern);
    emf.raw(94, brush); // CreateDibPatternBrushPt
    emf.record(37, {5});
    rect(emf, 43, kPatternBox);
    drawBitmaps([&](const QRect& dest, bool flipped, QSize source, const QByteArray& dib) {
        emfStretchDib(emf, dest, flipped, source, dib);
    });
    QByteArray font;
    for (int v : {6, -kTextPixels, 0, 0, 0, 700, 0, 0})
        B::append32(font, B::i(v)); // index, height, width, escapement, orientation, weight, flags
    const QString face = QStringLiteral("Arial");
    for (int i = 0; i < 32; ++i)
        B::append16(font, i < face.size() ? face[i].unicode() : 0);
    emf.raw(82, font); // ExtCreateFontIndirectW
    emf.record(37, {6});
    emf.record(18, {1});  // SetBkMode: transparent
    emf.record(22, {24}); // SetTextAlign: baseline
    emf.record(24, {0});  // SetTextColor: black
    const QString text = QStringLiteral("Glimmer");
    QByteArray out;
    for (std::uint32_t v : {0u, 0u, 0u, 0u, 1u, B::f(1), B::f(1)})
        B::append32(out, v); // bounds, graphics mode, scales
    for (std::uint32_t v : {B::i(kTextOrigin.x()), B::i(kTextOrigin.y()), std::uint32_t(text.size()), 76u, 0u,
                            0u, 0u, 0u, 0u, 0u})
        B::append32(out, v); // reference, characters, string at 76, options, rectangle, no advances
    for (QChar c : text)
        B::append16(out, c.unicode());
    emf.raw(84, out); // ExtTextOutW
    return emf.bytes();
}

// An EMF of the same natural size that is one scanned poster: a bitmap of
// `width` x `height` pixels stretched over the whole frame.
inline QByteArray hugeScanEmf(int width, int height) {
    EmfBuilder emf(kWidth * 2540 / 96, kHeight * 2540 / 96, 8, 960, 254);
    emfStretchDib(emf, QRect(0, 0, kWidth, kHeight), false, QSize(width, height), photoDib(width, height));
    return emf.bytes();
}

} // namespace gb::test::huge
