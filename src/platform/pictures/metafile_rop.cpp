// Raster operations split into AND and XOR passes, and the pixel and brush
// mappings those passes draw with.
#include "platform/pictures/metafile_rop.h"

namespace gb::metafile {

namespace {

// The table bit for pattern P, source S and destination D sits at index P*4 + S*2 + D, so P=1,
// S=0, D=1 reads bit 5.
bool bit(std::uint8_t rop, int p, int s, int d) {
    return (rop >> (p * 4 + s * 2 + d)) & 1;
}

// The function of the pattern that the table gives for fixed source and
// destination bits.
BitTerm patternTerm(std::uint8_t rop, int s, int d) {
    // `off` is the result with the pattern bit clear and `on` with it set, so the term is off ^ (P
    // & (off != on)).
    const bool off = bit(rop, 0, s, d), on = bit(rop, 1, s, d);
    return {off != on, off};
}

QColor mapColor(const QColor& c, BitTerm f) {
    return QColor(QRgb(0xFF000000u | f.apply(c.rgb())));
}

} // namespace

RopTerms ropTerms(std::uint8_t rop) {
    const BitTerm g00 = patternTerm(rop, 0, 0), g01 = patternTerm(rop, 0, 1);
    const BitTerm g10 = patternTerm(rop, 1, 0), g11 = patternTerm(rop, 1, 1);
    // At the four S, D corners, X ^ (Y & D) gives g00 = a, g10 = a^b, g01 = a^c and g11 = a^b^c^e;
    // solving those equations yields these terms.
    return {g00, g00 ^ g10, g00 ^ g01, g00 ^ g01 ^ g10 ^ g11};
}

std::uint8_t ropFromRop2(int rop2) {
    if (rop2 < 1 || rop2 > 16)
        return kRopPatternCopy;
    const int table = rop2 - 1; // bit (P * 2 + D)
    std::uint8_t out = 0;
    // Each of the eight P, S, D cases copies the binary entry for its P and D, so S never matters:
    // rop2 13 (table 0b1100) gives 0xF0 and rop2 6 gives 0x55.
    for (int i = 0; i < 8; ++i) {
        const int p = (i >> 2) & 1, d = i & 1;
        if ((table >> (p * 2 + d)) & 1)
            out = std::uint8_t(out | (1 << i));
    }
    return out;
}

QImage mapPixels(const QImage& image, QRgb x, QRgb y) {
    // Other formats are converted first so each scan line reads as 32-bit QRgb values.
    const QImage in = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_RGB32);
    // If the output cannot be allocated, the null image is returned as it is.
    if (out.isNull())
        return out;
    for (int row = 0; row < in.height(); ++row) {
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(row));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(row));
        for (int col = 0; col < in.width(); ++col)
            dst[col] = 0xFF000000u | ((x ^ (y & src[col])) & 0xFFFFFFu);
    }
    return out;
}

QImage mapPixels(const QImage& image, BitTerm f) {
    // `invert` sets x to all ones and `usesOperand` passes the pixel bits through y, matching
    // BitTerm::apply.
    return mapPixels(image, f.invert ? 0xFFFFFFu : 0u, f.usesOperand ? 0xFFFFFFu : 0u);
}

QBrush mapBrush(const QBrush& brush, BitTerm f) {
    QBrush out;
    switch (brush.style()) {
    case Qt::NoBrush: return brush;
    case Qt::TexturePattern: out = QBrush(mapPixels(brush.textureImage(), f)); break;
    default: out = QBrush(mapColor(brush.color(), f), brush.style()); break;
    }
    // A newly built brush has an identity transform, so the original's is copied to keep the
    // pattern's placement.
    out.setTransform(brush.transform());
    return out;
}

} // namespace gb::metafile
