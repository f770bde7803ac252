// Builders for small DIB, BMP and icon files used by the picture decoder tests.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace fixtures {

inline QByteArray le16(std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

inline QByteArray le32(std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

inline std::span<const std::uint8_t> span(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

// A Windows info header of `size` bytes (40, 52, 56, 108 or 124); masks go
// into the header when it has room for them.
inline QByteArray infoHeader(std::uint32_t size, std::int32_t width, std::int32_t height,
                             std::uint16_t bpp, std::uint32_t compression = 0,
                             std::uint32_t clrUsed = 0,
                             std::initializer_list<std::uint32_t> masks = {}) {
    QByteArray h;
    h += le32(size);
    h += le32(std::uint32_t(width));
    h += le32(std::uint32_t(height));
    h += le16(1);
    h += le16(bpp);
    h += le32(compression);
    h += le32(0);    // size of image
    h += le32(2835); // 72 dpi
    h += le32(2835);
    h += le32(clrUsed);
    h += le32(0);
    for (std::uint32_t m : masks)
        if (std::uint32_t(h.size()) + 4 <= size)
            h += le32(m);
    h.append(QByteArray(int(size) - h.size(), '\0'));
    return h;
}

// An OS/2 1.x core header.
inline QByteArray coreHeader(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
    return le32(12) + le16(width) + le16(height) + le16(1) + le16(bpp);
}

// Colour table entries given as 0xRRGGBB, four bytes (or three for OS/2 1.x) each.
inline QByteArray palette(std::initializer_list<std::uint32_t> colours, int entrySize = 4) {
    QByteArray p;
    for (std::uint32_t c : colours) {
        p.append(char(c & 0xFF));
        p.append(char((c >> 8) & 0xFF));
        p.append(char((c >> 16) & 0xFF));
        if (entrySize == 4)
            p.append('\0');
    }
    return p;
}

// A BMP file: the file header in front of a packed DIB whose bits begin at
// `bitsOffset` within the DIB (they follow the colour table unless a gap is wanted).
inline QByteArray bmpFile(const QByteArray& headerAndTable, const QByteArray& bits, int gap = 0) {
    const std::uint32_t offBits = std::uint32_t(14 + headerAndTable.size() + gap);
    QByteArray f = "BM";
    f += le32(offBits + std::uint32_t(bits.size()));
    f += le32(0);
    f += le32(offBits);
    f += headerAndTable;
    f.append(QByteArray(gap, '\x55'));
    f += bits;
    return f;
}

inline QByteArray pngBytes(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace fixtures
