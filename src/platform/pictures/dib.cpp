// The project's own DIB decoder: parses every BMP header variant with
// bounds-checked plain structs and writes pixels straight into a 32-bit QImage.
#include "platform/pictures/dib.h"
#include "platform/pictures/dib_endian.h"
#include "platform/pictures/image_memory.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

namespace gb {

namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
using Bytes = std::span<const u8>;

// The 14-byte header in front of a DIB in a .bmp file.
struct FileHeader {
    le::U16 type;
    le::U32 size;
    le::U16 reserved1;
    le::U16 reserved2;
    le::U32 offBits;
};

// The header of an OS/2 bitmap array element, in front of each bitmap's file header.
struct ArrayHeader {
    le::U16 type;
    le::U32 size;
    le::U32 offNext;
    le::U16 displayWidth;
    le::U16 displayHeight;
};

// OS/2 1.x header: 16-bit sizes, palette entries of three bytes.
struct CoreHeader {
    le::U32 size;
    le::U16 width;
    le::U16 height;
    le::U16 planes;
    le::U16 bitCount;
};

// The Windows info header in its longest (V5) form; shorter headers (40, 52,
// 56, 108 bytes, and OS/2 2.x headers of 16 to 64 bytes) fill a prefix.
struct InfoHeader {
    le::U32 size;
    le::I32 width;
    le::I32 height;
    le::U16 planes;
    le::U16 bitCount;
    le::U32 compression;
    le::U32 sizeImage;
    le::I32 xPelsPerMeter;
    le::I32 yPelsPerMeter;
    le::U32 clrUsed;
    le::U32 clrImportant;
    le::U32 redMask;
    le::U32 greenMask;
    le::U32 blueMask;
    le::U32 alphaMask;
    le::U32 csType;
    quint8 endpoints[36];
    le::U32 gammaRed;
    le::U32 gammaGreen;
    le::U32 gammaBlue;
    le::U32 intent;
    le::U32 profileData;
    le::U32 profileSize;
    le::U32 reserved;
};

static_assert(sizeof(FileHeader) == 14);
static_assert(sizeof(ArrayHeader) == 14);
static_assert(sizeof(CoreHeader) == 12);
static_assert(sizeof(InfoHeader) == 124);
static_assert(offsetof(InfoHeader, clrImportant) == 36);
static_assert(offsetof(InfoHeader, redMask) == 40);
static_assert(offsetof(InfoHeader, alphaMask) == 52);
static_assert(offsetof(InfoHeader, csType) == 56);
static_assert(offsetof(InfoHeader, intent) == 108);

constexpr u32 kBiRgb = 0;
constexpr u32 kBiRle8 = 1;
constexpr u32 kBiRle4 = 2;
constexpr u32 kBiBitfields = 3;
constexpr u32 kBiJpeg = 4;
constexpr u32 kBiPng = 5;
constexpr u32 kBiAlphaBitfields = 6;

enum class Coding { Rgb, Rle8, Rle4, Rle24, Bitfields, Jpeg, Png, Huffman };

// Everything the pixel decoder needs from a header, in host terms.
struct Header {
    u32 headerSize = 0;
    bool core = false;
    i64 width = 0;
    i64 height = 0; // always positive
    bool topDown = false;
    int bitCount = 0;
    Coding coding = Coding::Rgb;
    u32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    u64 paletteOffset = 0;       // from the start of the info header
    u64 paletteCount = 0;        // entries the header declares
    u64 entrySize = 4;
    u32 csType = 0;        // V5 headers: how the colours are defined
    u64 profileOffset = 0; // V5 headers: embedded ICC profile, from the header's start
    u64 profileSize = 0;
    u64 paletteEnd() const { return paletteOffset + paletteCount * entrySize; }
};

template <typename T> Expected<T> fail(const QString& reason) {
    return Expected<T>::failure(reason);
}

u32 readU32(Bytes b, std::size_t at) {
    return qFromLittleEndian<u32>(b.data() + at);
}

// Copies a header of `size` bytes into a zero-filled struct, so fields a short
// header lacks read as zero.
template <typename T> T copyHeader(Bytes b, std::size_t size) {
    T h;
    std::memset(static_cast<void*>(&h), 0, sizeof(T));
    std::memcpy(static_cast<void*>(&h), b.data(), std::min(size, sizeof(T)));
    return h;
}

bool isWindowsHeaderSize(u32 s) {
    return s == 40 || s == 52 || s == 56 || s == 108 || s == 124;
}

bool isOs2v2HeaderSize(u32 s) {
    return s >= 16 && s <= 64 && !isWindowsHeaderSize(s);
}

Expected<Header> parseHeader(Bytes info) {
    if (info.size() < 4)
        return fail<Header>(QStringLiteral("the bitmap header is missing"));
    Header h;
    h.headerSize = readU32(info, 0);
    const u32 hs = h.headerSize;
    if (hs != 12 && !isWindowsHeaderSize(hs) && !isOs2v2HeaderSize(hs))
        return fail<Header>(
            QStringLiteral("the bitmap header has an unknown size (%1 bytes)").arg(hs));
    if (info.size() < hs)
        return fail<Header>(QStringLiteral("the bitmap header is cut short"));

    u32 compression = kBiRgb;
    u32 clrUsed = 0;
    if (hs == 12) {
        const CoreHeader c = copyHeader<CoreHeader>(info, hs);
        h.core = true;
        h.width = c.width;
        h.height = c.height;
        h.bitCount = c.bitCount;
        h.entrySize = 3;
    } else {
        const InfoHeader ih = copyHeader<InfoHeader>(info, hs);
        h.width = ih.width;
        const i64 height = ih.height;
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bitCount = ih.bitCount;
        compression = ih.compression;
        clrUsed = ih.clrUsed;
        if (hs >= 52) {
            h.masks[0] = ih.redMask;
            h.masks[1] = ih.greenMask;
            h.masks[2] = ih.blueMask;
        }
        if (hs >= 56)
            h.masks[3] = ih.alphaMask;
        if (hs >= 124) {
            h.csType = ih.csType;
            h.profileOffset = ih.profileData;
            h.profileSize = ih.profileSize;
        }
    }
    const bool os2v2 = isOs2v2HeaderSize(hs);

    u64 maskBytes = 0;
    switch (compression) {
    case kBiRgb:
        h.coding = Coding::Rgb;
        break;
    case kBiRle8:
        h.coding = Coding::Rle8;
        break;
    case kBiRle4:
        h.coding = Coding::Rle4;
        break;
    case kBiBitfields:
    case kBiAlphaBitfields:
        // OS/2 2.x uses 3 for its fax (Huffman) coding of 1-bit bitmaps.
        if (compression == kBiBitfields && (os2v2 || h.bitCount == 1)) {
            h.coding = Coding::Huffman;
            break;
        }
        h.coding = Coding::Bitfields;
        if (hs == 40) {
            maskBytes = compression == kBiAlphaBitfields ? 16 : 12;
            if (info.size() < hs + maskBytes)
                return fail<Header>(QStringLiteral("the bitmap's colour masks are missing"));
            h.masks[0] = readU32(info, 40);
            h.masks[1] = readU32(info, 44);
            h.masks[2] = readU32(info, 48);
            if (compression == kBiAlphaBitfields)
                h.masks[3] = readU32(info, 52);
        }
        break;
    case kBiJpeg:
        // OS/2 2.x uses 4 for its 24-bit run-length coding.
        h.coding = (os2v2 || h.bitCount == 24) ? Coding::Rle24 : Coding::Jpeg;
        break;
    case kBiPng:
        h.coding = Coding::Png;
        break;
    default:
        return fail<Header>(
            QStringLiteral("the bitmap uses an unknown compression (%1)").arg(compression));
    }

    const int bpp = h.bitCount;
    if (h.coding != Coding::Jpeg && h.coding != Coding::Png) {
        if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 &&
            bpp != 64)
            return fail<Header>(
                QStringLiteral("the bitmap has an unsupported number of bits per pixel (%1)")
                    .arg(bpp));
        if (h.coding == Coding::Rle8 && bpp != 8)
            return fail<Header>(
                QStringLiteral("8-bit run-length coding with %1 bits per pixel").arg(bpp));
        if (h.coding == Coding::Rle4 && bpp != 4)
            return fail<Header>(
                QStringLiteral("4-bit run-length coding with %1 bits per pixel").arg(bpp));
        if (h.coding == Coding::Bitfields && bpp != 16 && bpp != 32)
            return fail<Header>(
                QStringLiteral("colour masks with %1 bits per pixel are not defined").arg(bpp));
        if (h.coding == Coding::Huffman && bpp != 1)
            return fail<Header>(QStringLiteral("fax coding needs 1 bit per pixel"));
    }

    if (h.width <= 0)
        return fail<Header>(QStringLiteral("the bitmap has no width (%1)").arg(h.width));
    if (h.height <= 0)
        return fail<Header>(QStringLiteral("the bitmap has no height"));

    if (h.core)
        h.paletteCount = bpp <= 8 ? (1u << bpp) : 0;
    else if (clrUsed != 0)
        h.paletteCount = clrUsed;
    else
        h.paletteCount = (bpp <= 8 && bpp >= 1) ? (1u << bpp) : 0;
    h.paletteOffset = hs + maskBytes;
    return h;
}

bool tooBig(i64 w, i64 h) {
    return u64(w) * u64(h) > kMaxPicturePixels;
}

// A colour table as 256 ready ARGB values; indices past the table are black.
using Palette = std::array<u32, 256>;

Palette makePalette(const Header& h, Bytes info, u64 available) {
    Palette lut;
    lut.fill(0xFF000000u);
    u64 n = std::min<u64>({h.paletteCount, available, 256});
    for (u64 i = 0; i < n; ++i) {
        const u64 at = h.paletteOffset + i * h.entrySize;
        if (at + 3 > info.size())
            break;
        lut[i] = 0xFF000000u | (u32(info[at + 2]) << 16) | (u32(info[at + 1]) << 8) | info[at];
    }
    return lut;
}

// One colour channel given by a bit mask of any width, scaled to 0..255.
class Channel {
public:
    explicit Channel(u32 mask) : mask_(mask) {
        if (mask == 0)
            return;
        shift_ = std::countr_zero(mask);
        bits_ = std::bit_width(mask >> shift_);
        max_ = bits_ >= 32 ? 0xFFFFFFFFu : ((1u << bits_) - 1);
        if (bits_ <= 16) {
            table_.resize(std::size_t(max_) + 1);
            for (u32 v = 0; v <= max_; ++v)
                table_[v] = u8((u64(v) * 255 + max_ / 2) / max_);
        }
    }
    bool present() const { return mask_ != 0; }
    u32 get(u32 px) const {
        if (mask_ == 0)
            return 0;
        const u32 v = (px & mask_) >> shift_;
        if (bits_ <= 16)
            return table_[v];
        return u32((u64(v) * 255 + max_ / 2) / max_);
    }

private:
    u32 mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    u32 max_ = 0;
    std::vector<u8> table_;
};

struct Masks {
    Channel r, g, b, a;
    explicit Masks(const u32 m[4]) : r(m[0]), g(m[1]), b(m[2]), a(m[3]) {}
    u32 argb(u32 px) const {
        const u32 alpha = a.present() ? a.get(px) : 0xFFu;
        return (alpha << 24) | (r.get(px) << 16) | (g.get(px) << 8) | b.get(px);
    }
};

// Linear light in 2.13 fixed point to 8-bit sRGB, for 64-bit bitmaps.
const std::array<u8, 8193>& linearToSrgb() {
    static const std::array<u8, 8193> table = [] {
        std::array<u8, 8193> t{};
        for (int i = 0; i <= 8192; ++i) {
            const double l = i / 8192.0;
            const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
            t[std::size_t(i)] = u8(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
        }
        return t;
    }();
    return table;
}

// Where pixels go: row `y` of the bitmap as stored (0 is the first row in
// the data), already mapped onto the image's top-down rows.
struct Target {
    uchar* bits;
    qsizetype bytesPerLine;
    i64 width;
    i64 height;
    bool topDown;
    template <typename P = u32> P* row(i64 y) const {
        const i64 r = topDown ? y : height - 1 - y;
        return reinterpret_cast<P*>(bits + r * bytesPerLine);
    }
};

Target targetOf(QImage& img, bool topDown) {
    return Target{img.bits(), img.bytesPerLine(), img.width(), img.height(), topDown};
}

// Decodes `pixels` pixels of one uncompressed row.
void decodeRow(const u8* src, i64 pixels, u32* dst, int bpp, const Palette& pal, const Masks* masks,
               bool rawAlpha32) {
    switch (bpp) {
    case 1:
        for (i64 x = 0; x < pixels; ++x)
            dst[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 2:
        for (i64 x = 0; x < pixels; ++x)
            dst[x] = pal[(src[x >> 2] >> (6 - 2 * (x & 3))) & 3];
        break;
    case 4:
        for (i64 x = 0; x < pixels; ++x)
            dst[x] = pal[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
    case 8:
        for (i64 x = 0; x < pixels; ++x)
            dst[x] = pal[src[x]];
        break;
    case 16:
        for (i64 x = 0; x < pixels; ++x)
            dst[x] = masks->argb(u32(src[2 * x]) | (u32(src[2 * x + 1]) << 8));
        break;
    case 24: {
        // Four pixels are twelve bytes: three little-endian words hold them
        // whole, so each pixel is a shift and a mask instead of three loads.
        i64 x = 0;
        for (; x + 4 <= pixels; x += 4, src += 12) {
            const u32 w0 = qFromLittleEndian<u32>(src);
            const u32 w1 = qFromLittleEndian<u32>(src + 4);
            const u32 w2 = qFromLittleEndian<u32>(src + 8);
            dst[x] = 0xFF000000u | w0;
            dst[x + 1] = 0xFF000000u | (w0 >> 24) | (w1 << 8);
            dst[x + 2] = 0xFF000000u | (w1 >> 16) | (w2 << 16);
            dst[x + 3] = 0xFF000000u | (w2 >> 8);
        }
        for (; x < pixels; ++x, src += 3)
            dst[x] = 0xFF000000u | (u32(src[2]) << 16) | (u32(src[1]) << 8) | src[0];
        break;
    }
    case 32:
        if (masks) {
            for (i64 x = 0; x < pixels; ++x)
                dst[x] = masks->argb(qFromLittleEndian<u32>(src + 4 * x));
        } else if (rawAlpha32) {
            for (i64 x = 0; x < pixels; ++x)
                dst[x] = qFromLittleEndian<u32>(src + 4 * x);
        } else {
            for (i64 x = 0; x < pixels; ++x)
                dst[x] = 0xFF000000u | (qFromLittleEndian<u32>(src + 4 * x) & 0xFFFFFFu);
        }
        break;
    case 64: {
        const auto& srgb = linearToSrgb();
        auto channel = [](const u8* p) {
            const i64 v = qint16(u16(p[0] | (p[1] << 8)));
            return std::size_t(std::clamp<i64>(v, 0, 8192));
        };
        for (i64 x = 0; x < pixels; ++x, src += 8) {
            const u32 b = srgb[channel(src)];
            const u32 g = srgb[channel(src + 2)];
            const u32 r = srgb[channel(src + 4)];
            const u32 a = u32((channel(src + 6) * 255 + 4096) / 8192);
            dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        break;
    }
    default:
        break;
    }
}

// Run-length data read through a window that slides along its source; data
// held in memory is one window.
class RleInput {
public:
    explicit RleInput(ByteSource& source) : source_(source) {}

    // Makes `n` bytes readable at the cursor; fewer only where the data
    // ends (or cannot be read). Returns how many are readable.
    std::size_t ensure(std::size_t n) {
        if (window_.size() - at_ >= n) [[likely]]
            return n;
        return ensureSlow(n);
    }
    const u8* here() const { return window_.data() + at_; }
    void skip(std::size_t n) { at_ += n; }
    std::size_t available() const { return window_.size() - at_; }
    const QString& error() const { return error_; }

private:
    static constexpr std::size_t kWindow = 256 * 1024;

    std::size_t ensureSlow(std::size_t n) {
        if (error_.isEmpty() && start_ + window_.size() < source_.size())
            slide(n);
        return std::min(n, window_.size() - at_);
    }

    void slide(std::size_t n) {
        start_ += at_;
        at_ = 0;
        Expected<Bytes> got = source_.read(start_, std::max(n, kWindow));
        if (!got) {
            error_ = got.reason();
            window_ = {};
            return;
        }
        window_ = *got;
    }

    ByteSource& source_;
    u64 start_ = 0;
    Bytes window_;
    std::size_t at_ = 0;
    QString error_;
};

// Run-length coded bits (RLE4, RLE8, OS/2 RLE24) into 32-bit pixels. Pixels
// the data never reaches are left as they are; returns how many pixels were
// drawn.
u64 decodeRle(ByteSource& source, const Target& t, Coding coding, const Palette& pal,
              QString* error) {
    RleInput in(source);
    i64 x = 0;
    i64 y = 0;
    u64 drawn = 0;
    const i64 w = t.width;
    while (y < t.height) {
        if (in.ensure(2) < 2)
            break;
        const u8 count = in.here()[0];
        const u8 second = in.here()[1];
        in.skip(2);
        if (count > 0) {
            // An encoded run: one colour (or a pair of 4-bit colours) repeated.
            const i64 len = std::min<i64>(count, std::max<i64>(0, w - x));
            u32* row = t.row(y) + std::min(x, w); // never past the row's end
            if (coding == Coding::Rle8) {
                std::fill(row, row + len, pal[second]);
            } else if (coding == Coding::Rle4) {
                const u32 c[2] = {pal[second >> 4], pal[second & 15]};
                for (i64 i = 0; i < len; ++i)
                    row[i] = c[i & 1];
            } else {
                if (in.ensure(2) < 2)
                    break;
                const u8* d = in.here();
                const u32 c = 0xFF000000u | (u32(d[1]) << 16) | (u32(d[0]) << 8) | u32(second);
                in.skip(2);
                std::fill(row, row + len, c);
            }
            drawn += u64(len);
            x += count;
            continue;
        }
        if (second == 0) { // end of line
            x = 0;
            ++y;
        } else if (second == 1) { // end of bitmap
            break;
        } else if (second == 2) { // delta: move right and up
            if (in.ensure(2) < 2)
                break;
            x += in.here()[0];
            y += in.here()[1];
            in.skip(2);
        } else { // absolute run of `second` pixels, padded to a 16-bit boundary
            const i64 pixels = second;
            const std::size_t bytes = coding == Coding::Rle8   ? std::size_t(pixels)
                                      : coding == Coding::Rle4 ? std::size_t(pixels + 1) / 2
                                                               : std::size_t(pixels) * 3;
            const std::size_t readable = in.ensure(bytes + (bytes & 1));
            const std::size_t avail = std::min(bytes, readable);
            const i64 usable = coding == Coding::Rle8   ? i64(avail)
                               : coding == Coding::Rle4 ? std::min<i64>(pixels, i64(avail) * 2)
                                                        : i64(avail / 3);
            const i64 len = std::min<i64>(usable, std::max<i64>(0, w - x));
            u32* row = t.row(y) + std::min(x, w); // never past the row's end
            const u8* s = in.here();
            if (coding == Coding::Rle8) {
                for (i64 i = 0; i < len; ++i)
                    row[i] = pal[s[i]];
            } else if (coding == Coding::Rle4) {
                for (i64 i = 0; i < len; ++i)
                    row[i] = pal[(s[i >> 1] >> ((i & 1) ? 0 : 4)) & 15];
            } else {
                for (i64 i = 0; i < len; ++i, s += 3)
                    row[i] = 0xFF000000u | (u32(s[2]) << 16) | (u32(s[1]) << 8) | s[0];
            }
            drawn += u64(len);
            x += pixels;
            in.skip(readable);
            if (avail < bytes)
                break;
        }
    }
    *error = in.error();
    return drawn;
}

// RLE8 into 8-bit colour indices, for the usual picture whose data draws
// every pixel once, row by row. Returns false at the first delta, short
// row, run past the row's end or end of data, so the caller decodes the
// picture into 32-bit pixels instead.
bool decodeRle8Indices(ByteSource& source, const Target& t) {
    // Runs of up to 32 pixels, encoded or absolute, are written as one block
    // without a branch on their kind: noisy pictures alternate the two at
    // random. What lands past a run's end is drawn over by the next run.
    constexpr i64 kBlock = 32;
    constexpr std::size_t kLongestCode = 2 + 256 + kBlock; // an absolute run of 255, padded
    RleInput in(source);
    // The codes in reach without asking the source again.
    const u8* d = nullptr;
    const u8* end = nullptr;
    auto refill = [&] {
        if (d)
            in.skip(std::size_t(d - in.here()));
        in.ensure(kLongestCode);
        d = in.here();
        end = d + in.available();
    };
    refill();
    const i64 w = t.width;
    for (i64 y = 0; y < t.height; ++y) {
        u8* const row = t.row<u8>(y);
        i64 x = 0;
        for (;;) {
            if (std::size_t(end - d) < kLongestCode)
                refill();
            const std::size_t have = std::size_t(end - d);
            if (have < 2)
                return false;
            const u8 count = d[0];
            const u8 second = d[1];
            if (count == 0 && second < 3) {
                if (second == 0) { // end of line
                    if (x != w)
                        return false;
                    d += 2;
                    break;
                }
                if (second == 1) // end of bitmap: complete only at the last row's end
                    return x == w && y == t.height - 1;
                return false; // delta
            }
            // All ones for an absolute run, zero for an encoded one; the
            // kind is chosen by masks, not branches.
            const u64 absolute = u64(0) - u64(count == 0);
            const i64 n = i64(count | (second & absolute));
            const std::size_t codeBytes = 2 + std::size_t((second + (second & 1)) & absolute);
            if (n > w - x || codeBytes > have)
                return false;
            u8* const out = row + x;
            if (n <= kBlock && x + kBlock <= w && have >= 2 + kBlock) {
                const u64 fill = 0x0101010101010101ULL * second;
                const u64 takeFill = ~absolute;
                // Eight bytes at a time in registers, so no write waits on a
                // read of the same bytes.
                for (i64 i = 0; i < kBlock; i += 8) {
                    u64 v;
                    std::memcpy(&v, d + 2 + i, 8);
                    v = (v & ~takeFill) | (fill & takeFill);
                    std::memcpy(out + i, &v, 8);
                }
            } else if (count > 0) {
                std::memset(out, second, std::size_t(n));
            } else {
                std::memcpy(out, d + 2, std::size_t(n));
            }
            x += n;
            d += codeBytes;
        }
    }
    return true;
}

// Makes an image whose every alpha is zero opaque: such files carry an
// unused fourth byte rather than real transparency.
bool allAlphaZero(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        const u32* row = reinterpret_cast<const u32*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (row[x] >> 24)
                return false;
    }
    return true;
}

void makeOpaque(QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        u32* row = reinterpret_cast<u32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    img.reinterpretAsFormat(QImage::Format_RGB32);
}

Expected<QImage> decodeEmbedded(ByteSource& source, Coding coding) {
    const Expected<Bytes> bits = source.read(0, std::size_t(source.size()));
    if (!bits)
        return fail<QImage>(bits.reason());
    const char* format = coding == Coding::Png ? "png" : "jpeg";
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bits->data()),
                                              qsizetype(bits->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && tooBig(size.width(), size.height()))
        return fail<QImage>(tooManyPixelsReason(u64(size.width()), u64(size.height())));
    QImage img = reader.read();
    if (img.isNull())
        return fail<QImage>(
            QStringLiteral("the %1 picture inside the bitmap cannot be read (%2)")
                .arg(coding == Coding::Png ? QStringLiteral("PNG") : QStringLiteral("JPEG"),
                     libraryText(reader.errorString())));
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32
                                                     : QImage::Format_RGB32);
}

enum class Mode { Plain, Icon };

Expected<QImage> outOfMemory(i64 w, i64 h) {
    return fail<QImage>(
        QStringLiteral("there is not enough memory for a %1 x %2 picture").arg(w).arg(h));
}

// Rows are read a few at a time, so a bitmap in a file goes straight from
// the file's pages into the picture.
constexpr u64 kReadBytes = 256 * 1024;

// Uncompressed pictures of 1, 2, 4 and 8 bits that the data covers
// completely stay colour indices with their colour table: one byte a pixel
// instead of four (an 8-bit picture takes its file's size), and Qt draws
// them as fast as 32-bit pixels.
Expected<QImage> decodeIndices(const Header& hdr, const Palette& pal, ByteSource& bits, u64 stride) {
    const i64 w = hdr.width;
    const i64 h = hdr.height;
    const int bpp = hdr.bitCount;
    QImage indexed = allocateImage(int(w), int(h), QImage::Format_Indexed8, false);
    if (indexed.isNull())
        return outOfMemory(w, h);
    const Target t = targetOf(indexed, hdr.topDown);
    const u64 rowsPerRead = std::max<u64>(1, kReadBytes / stride);
    for (u64 y = 0; y < u64(h);) {
        const u64 rows = std::min(rowsPerRead, u64(h) - y);
        const Expected<Bytes> got = bits.read(y * stride, std::size_t(rows * stride));
        if (!got)
            return fail<QImage>(got.reason());
        for (u64 r = 0; r < rows; ++r) {
            const u8* src = got->data() + r * stride;
            u8* dst = t.row<u8>(i64(y + r));
            switch (bpp) {
            case 8:
                std::memcpy(dst, src, std::size_t(w));
                break;
            case 4:
                for (i64 x = 0; x < w; ++x)
                    dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                break;
            case 2:
                for (i64 x = 0; x < w; ++x)
                    dst[x] = (src[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                break;
            default:
                for (i64 x = 0; x < w; ++x)
                    dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            }
        }
        y += rows;
    }
    indexed.setColorTable(QList<QRgb>(pal.begin(), pal.end()));
    return indexed;
}

// Run-length coded pixels. RLE8 pictures that the data covers completely
// stay 8-bit colour indices with their colour table (a quarter of the
// memory, and the runs are plain byte fills and copies); others become
// 32-bit pixels on transparent ground.
Expected<QImage> decodeRunLengths(const Header& hdr, const Palette& pal, ByteSource& bits,
                                  Mode mode) {
    const i64 w = hdr.width;
    const i64 h = hdr.height;
    if (hdr.coding == Coding::Rle8 && mode == Mode::Plain) {
        QImage indexed = allocateImage(int(w), int(h), QImage::Format_Indexed8, false);
        if (indexed.isNull())
            return outOfMemory(w, h);
        if (decodeRle8Indices(bits, targetOf(indexed, hdr.topDown))) {
            indexed.setColorTable(QList<QRgb>(pal.begin(), pal.end()));
            return indexed;
        }
    }
    QImage img = allocateImage(int(w), int(h), QImage::Format_ARGB32, true);
    if (img.isNull())
        return outOfMemory(w, h);
    QString error;
    const u64 drawn = decodeRle(bits, targetOf(img, hdr.topDown), hdr.coding, pal, &error);
    if (!error.isEmpty())
        return fail<QImage>(error);
    if (drawn == u64(w) * u64(h))
        img.reinterpretAsFormat(QImage::Format_RGB32);
    return img;
}

// Decodes the pixels of a parsed header. `paletteAvail` limits the colour
// table to the entries the data really holds.
Expected<QImage> decodeColours(const Header& hdr, Bytes info, u64 paletteAvail, ByteSource& bits,
                               Mode mode) {
    if (hdr.coding == Coding::Jpeg || hdr.coding == Coding::Png)
        return decodeEmbedded(bits, hdr.coding);
    if (hdr.coding == Coding::Huffman)
        return fail<QImage>(
            QStringLiteral("fax-coded (Huffman 1D) OS/2 bitmaps are not supported"));

    const i64 w = hdr.width;
    i64 h = hdr.height;
    if (mode == Mode::Icon) {
        h /= 2;
        if (h <= 0)
            return fail<QImage>(QStringLiteral("the icon bitmap has no height"));
    }
    if (tooBig(w, h))
        return fail<QImage>(tooManyPixelsReason(u64(w), u64(h)));
    if (bits.size() == 0)
        return fail<QImage>(QStringLiteral("the bitmap's pixel data is missing"));

    const Palette pal = makePalette(hdr, info, paletteAvail);
    const int bpp = hdr.bitCount;

    if (hdr.coding == Coding::Rle8 || hdr.coding == Coding::Rle4 || hdr.coding == Coding::Rle24) {
        Header shown = hdr;
        shown.height = h;
        return decodeRunLengths(shown, pal, bits, mode);
    }

    // Uncompressed rows, each padded to four bytes.
    const u64 stride = ((u64(w) * u64(bpp) + 31) / 32) * 4;
    const bool useMasks = hdr.coding == Coding::Bitfields || bpp == 16;
    u32 maskValues[4] = {hdr.masks[0], hdr.masks[1], hdr.masks[2], hdr.masks[3]};
    if (hdr.coding != Coding::Bitfields) {
        // Uncompressed 16-bit pixels are 5-5-5; 32-bit ones use their fourth
        // byte as alpha only in icons.
        maskValues[0] = 0x7C00;
        maskValues[1] = 0x03E0;
        maskValues[2] = 0x001F;
        maskValues[3] = 0;
    }
    std::optional<Masks> masks;
    if (useMasks)
        masks.emplace(maskValues);
    const Masks* maskPtr = masks ? &*masks : nullptr;
    const bool iconAlpha32 = mode == Mode::Icon && bpp == 32 && hdr.coding == Coding::Rgb;
    bool alpha = iconAlpha32 || bpp == 64 || (masks && masks->a.present());

    // Rows past the end of the data stay transparent.
    const u64 completeRows = std::min<u64>(bits.size() / stride, u64(h));
    if (mode == Mode::Plain && bpp <= 8 && !useMasks && completeRows == u64(h))
        return decodeIndices(hdr, pal, bits, stride);
    QImage img = allocateImage(int(w), int(h), QImage::Format_ARGB32, completeRows < u64(h));
    if (img.isNull())
        return outOfMemory(w, h);
    const Target t = targetOf(img, hdr.topDown);

    const u64 rowsPerRead = std::max<u64>(1, kReadBytes / stride);
    for (u64 y = 0; y < completeRows;) {
        const u64 rows = std::min(rowsPerRead, completeRows - y);
        const Expected<Bytes> got = bits.read(y * stride, std::size_t(rows * stride));
        if (!got)
            return fail<QImage>(got.reason());
        for (u64 r = 0; r < rows; ++r)
            decodeRow(got->data() + r * stride, w, t.row(i64(y + r)), bpp, pal, maskPtr,
                      iconAlpha32);
        y += rows;
    }
    if (completeRows < u64(h)) {
        const u64 rest = bits.size() - completeRows * stride;
        const Expected<Bytes> got = bits.read(completeRows * stride, std::size_t(rest));
        if (!got)
            return fail<QImage>(got.reason());
        const i64 pixels = std::min<i64>(w, i64(rest * 8 / u64(bpp)));
        decodeRow(got->data(), pixels, t.row(i64(completeRows)), bpp, pal, maskPtr, iconAlpha32);
    }

    if (alpha && completeRows == u64(h) && allAlphaZero(img)) {
        makeOpaque(img);
        alpha = false;
    }

    if (mode == Mode::Icon && !alpha) {
        // The AND mask: a 1-bit bitmap after the colour bits, 1 = transparent.
        const u64 maskStride = ((u64(w) + 31) / 32) * 4;
        const u64 maskStart = stride * u64(h);
        const Expected<Bytes> mask =
            maskStart < bits.size() ? bits.read(maskStart, std::size_t(maskStride * u64(h)))
                                    : Expected<Bytes>(Bytes());
        if (!mask)
            return fail<QImage>(mask.reason());
        const i64 maskRows = std::min<i64>(h, i64(mask->size() / maskStride));
        for (i64 y = 0; y < maskRows; ++y) {
            const u8* m = mask->data() + u64(y) * maskStride;
            u32* row = t.row(y);
            for (i64 x = 0; x < w; ++x)
                if ((m[x >> 3] >> (7 - (x & 7))) & 1)
                    row[x] = 0;
        }
        img.reinterpretAsFormat(QImage::Format_ARGB32);
        return img;
    }
    if (!alpha && completeRows == u64(h))
        img.reinterpretAsFormat(QImage::Format_RGB32);
    return img;
}

constexpr u32 kProfileEmbedded = 0x4D424544; // 'MBED'

// Pixels, then the colours brought to sRGB when the header embeds an ICC
// profile that Qt understands (others are shown as stored).
Expected<QImage> decodePixels(const Header& hdr, Bytes info, u64 paletteAvail, ByteSource& bits,
                              Mode mode) {
    Expected<QImage> img = decodeColours(hdr, info, paletteAvail, bits, mode);
    if (!img || hdr.csType != kProfileEmbedded || hdr.coding == Coding::Jpeg ||
        hdr.coding == Coding::Png)
        return img;
    if (hdr.profileSize == 0 || hdr.profileOffset > info.size() ||
        hdr.profileSize > info.size() - hdr.profileOffset)
        return img;
    const QByteArray icc(reinterpret_cast<const char*>(info.data() + hdr.profileOffset),
                         qsizetype(hdr.profileSize));
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return img;
    QImage out = std::move(img).value();
    const QImage::Format format = out.format();
    out.setColorSpace(space);
    out.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    if (out.format() != format)
        out = out.convertToFormat(format);
    return out;
}

Expected<QImage> decodePixels(const Header& hdr, Bytes info, u64 paletteAvail, Bytes bits,
                              Mode mode) {
    MemorySource source(bits);
    return decodePixels(hdr, info, paletteAvail, source, mode);
}

Expected<QImage> decodePacked(Bytes packed, Mode mode) {
    const Expected<Header> hdr = parseHeader(packed);
    if (!hdr)
        return fail<QImage>(hdr.reason());
    const u64 end = hdr->paletteEnd();
    const bool needsTable =
        hdr->bitCount <= 8 && hdr->coding != Coding::Jpeg && hdr->coding != Coding::Png;
    if (end > packed.size() && !needsTable)
        return fail<QImage>(
            QStringLiteral("the bitmap's colour table runs past the end of the data"));
    const u64 bitsAt = std::min<u64>(end, packed.size());
    const u64 paletteAvail = (bitsAt - hdr->paletteOffset) / hdr->entrySize;
    return decodePixels(*hdr, packed, paletteAvail, packed.subspan(std::size_t(bitsAt)), mode);
}

// Where the pixel bits of a BMP file start. The stored bit offset is trusted
// when it points past the header and masks and inside the file: it also
// tells how many palette entries there are in files whose table is shorter
// than the header says.
u64 bitsOffset(const FileHeader& fh, const Header& hdr, u64 infoAt, u64 fileSize) {
    const u64 paletteAt = infoAt + hdr.paletteOffset;
    u64 bitsAt = paletteAt + hdr.paletteCount * hdr.entrySize;
    const u64 stored = fh.offBits;
    if (stored >= paletteAt && stored < fileSize)
        bitsAt = stored;
    return std::min(bitsAt, fileSize);
}

u64 paletteEntries(const Header& hdr, u64 infoAt, u64 bitsAt) {
    const u64 paletteAt = infoAt + hdr.paletteOffset;
    return (std::max(bitsAt, paletteAt) - paletteAt) / hdr.entrySize;
}

// A BMP file header at `at`; its bit offset counts from the start of `file`
// (which for an OS/2 bitmap array is the start of the whole array).
Expected<QImage> decodeFileAt(Bytes file, std::size_t at) {
    if (file.size() < at + sizeof(FileHeader))
        return fail<QImage>(QStringLiteral("the file is too short for a bitmap"));
    FileHeader fh;
    std::memcpy(static_cast<void*>(&fh), file.data() + at, sizeof fh);
    if (fh.type != 0x4D42)
        return fail<QImage>(QStringLiteral("the bitmap file header is damaged"));
    const std::size_t infoAt = at + sizeof(FileHeader);
    const Bytes info = file.subspan(infoAt);
    const Expected<Header> hdr = parseHeader(info);
    if (!hdr)
        return fail<QImage>(hdr.reason());
    const u64 bitsAt = bitsOffset(fh, *hdr, infoAt, file.size());
    return decodePixels(*hdr, info, paletteEntries(*hdr, infoAt, bitsAt),
                        file.subspan(std::size_t(bitsAt)), Mode::Plain);
}

} // namespace

QString tooManyPixelsReason(std::uint64_t width, std::uint64_t height) {
    return QStringLiteral("the picture is %1 x %2 pixels, more than the limit of 256 megapixels")
        .arg(width)
        .arg(height);
}

bool looksLikePackedDib(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 16)
        return false;
    const u32 hs = readU32(bytes, 0);
    return hs == 12 || isWindowsHeaderSize(hs) || (isOs2v2HeaderSize(hs) && hs % 4 == 0);
}

Expected<QImage> decodePackedDib(std::span<const std::uint8_t> packed) {
    return decodePacked(packed, Mode::Plain);
}

Expected<QImage> decodeIconDib(std::span<const std::uint8_t> packed) {
    return decodePacked(packed, Mode::Icon);
}

Expected<QImage> decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits) {
    const Expected<Header> hdr = parseHeader(info);
    if (!hdr)
        return fail<QImage>(hdr.reason());
    const u64 paletteAvail =
        info.size() > hdr->paletteOffset ? (info.size() - hdr->paletteOffset) / hdr->entrySize : 0;
    return decodePixels(*hdr, info, paletteAvail, bits, Mode::Plain);
}

Expected<QImage> decodeBmpFile(std::span<const std::uint8_t> file) {
    if (file.size() < 2)
        return fail<QImage>(QStringLiteral("the file is too short for a bitmap"));
    if (file[0] == 'B' && file[1] == 'A') {
        // An OS/2 bitmap array: a chain of elements, each holding one bitmap
        // for some display; the first one that decodes is shown.
        u64 pos = 0;
        QString firstReason;
        for (int i = 0; i < 64 && pos + sizeof(ArrayHeader) <= file.size(); ++i) {
            ArrayHeader ah;
            std::memcpy(static_cast<void*>(&ah), file.data() + pos, sizeof ah);
            if (ah.type != 0x4142)
                break;
            const std::size_t bmAt = std::size_t(pos + sizeof(ArrayHeader));
            if (bmAt + 2 <= file.size() && file[bmAt] == 'B' && file[bmAt + 1] == 'M') {
                Expected<QImage> img = decodeFileAt(file, bmAt);
                if (img)
                    return img;
                if (firstReason.isEmpty())
                    firstReason = img.reason();
            }
            const u64 next = ah.offNext;
            if (next <= pos)
                break;
            pos = next;
        }
        return fail<QImage>(
            firstReason.isEmpty()
                ? QStringLiteral("the OS/2 bitmap array holds no bitmap that can be shown")
                : firstReason);
    }
    return decodeFileAt(file, 0);
}

Expected<QImage> decodeBmpFile(ByteSource& file) {
    // The headers and colour table come first and are small; the pixel bits
    // are then read a piece at a time straight into the picture. Anything
    // unusual (bitmap arrays, embedded profiles or pictures, bits that start
    // far into the file) is read whole and decoded from memory.
    constexpr std::size_t kHeadBytes = 64 * 1024;
    const u64 size = file.size();
    const Expected<Bytes> first = file.read(0, kHeadBytes);
    if (!first)
        return fail<QImage>(first.reason());
    const std::vector<u8> head(first->begin(),
                               first->begin() + std::ptrdiff_t(std::min(first->size(), kHeadBytes)));
    if (head.size() == size)
        return decodeBmpFile(Bytes(head));
    auto whole = [&]() -> Expected<QImage> {
        const Expected<Bytes> all = file.read(0, std::size_t(size));
        if (!all)
            return fail<QImage>(all.reason());
        return decodeBmpFile(*all);
    };
    if (head.size() < sizeof(FileHeader) || head[0] != 'B' || head[1] != 'M')
        return whole();
    FileHeader fh;
    std::memcpy(static_cast<void*>(&fh), head.data(), sizeof fh);
    const Bytes info = Bytes(head).subspan(sizeof(FileHeader));
    const Expected<Header> hdr = parseHeader(info);
    if (!hdr)
        return whole();
    const u64 bitsAt = bitsOffset(fh, *hdr, sizeof(FileHeader), size);
    if (bitsAt > head.size() || hdr->csType == kProfileEmbedded || hdr->coding == Coding::Jpeg ||
        hdr->coding == Coding::Png || hdr->coding == Coding::Huffman)
        return whole();
    SubSource bits(file, bitsAt);
    return decodePixels(*hdr, info, paletteEntries(*hdr, sizeof(FileHeader), bitsAt), bits,
                        Mode::Plain);
}

} // namespace gb
