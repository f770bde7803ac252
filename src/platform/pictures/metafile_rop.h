// Raster operations of metafile playback as bitwise functions of the
// pattern (pen or brush), the source bitmap and the destination pixels.
#pragma once

#include <QBrush>
#include <QImage>
#include <QRgb>
#include <cstdint>

namespace gb::metafile {

// A bitwise function of one operand: each bit of the result is 0, 1, the
// operand's bit or its inverse, the same for every bit.
struct BitTerm {
    bool usesOperand = false;
    bool invert = false;
    QRgb apply(QRgb v) const { return ((usesOperand ? v : 0u) ^ (invert ? 0xFFFFFFu : 0u)) & 0xFFFFFFu; }
    bool isZero() const { return !usesOperand && !invert; }
    bool isOnes() const { return !usesOperand && invert; }
    BitTerm operator^(BitTerm o) const { return {usesOperand != o.usesOperand, invert != o.invert}; }
};

constexpr BitTerm kAllOnes{false, true};

// A ternary raster operation (its truth table over pattern P, source S and
// destination D, the byte GDI keeps in bits 16..23 of a ROP code) split so
// that painting can do it with AND and XOR passes:
//   result = X ^ (Y & D),  X = a(P) ^ (b(P) & S),  Y = c(P) ^ (e(P) & S).
struct RopTerms {
    BitTerm a, b, c, e;
    bool usesSource() const { return !b.isZero() || !e.isZero(); }
    bool usesDestination() const { return !c.isZero() || !e.isZero(); }
    bool usesPattern() const { return a.usesOperand || b.usesOperand || c.usesOperand || e.usesOperand; }
};

RopTerms ropTerms(std::uint8_t rop);

// The truth table of a whole ROP code.
constexpr std::uint8_t ropByte(std::uint32_t rop) {
    return std::uint8_t(rop >> 16);
}

// A binary raster operation of pens and fills (R2_BLACK 1 .. R2_WHITE 16)
// as the ternary table that ignores the source; out-of-range codes copy
// the pen.
std::uint8_t ropFromRop2(int rop2);

constexpr std::uint8_t kRopSourceCopy = 0xCC;
constexpr std::uint8_t kRopPatternCopy = 0xF0;
constexpr std::uint8_t kRopDestination = 0xAA;

// `f` applied to every pixel of the image, which comes back opaque: raster
// operations combine colour bits and know no transparency.
QImage mapPixels(const QImage& image, BitTerm f);
// The bits `x ^ (y & image)` of each pixel, opaque.
QImage mapPixels(const QImage& image, QRgb x, QRgb y);
// A brush whose colour (and pattern pixels) went through `f`.
QBrush mapBrush(const QBrush& brush, BitTerm f);

} // namespace gb::metafile
