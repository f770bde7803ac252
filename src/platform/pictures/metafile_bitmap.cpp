// Bitmaps of metafile records through the project's DIB decoder; a view that
// shows a few rows of a large bitmap decodes only those rows.
#include "platform/pictures/metafile_bitmap.h"

#include "platform/pictures/dib.h"

#include <algorithm>
#include <cstdlib>

namespace gb::metafile {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kProfileLinked = 0x4C494E4B;   // 'LINK'
constexpr std::uint32_t kProfileEmbedded = 0x4D424544; // 'MBED'

// What the info header says about a DIB, without decoding it.
struct DibShape {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0, height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t alphaMask = 0;
    std::uint32_t colorSpace = 0;
    bool ok = false;
};

DibShape dibShape(Bytes info) {
    DibShape s;
    ByteReader r(info);
    s.headerSize = r.u32();
    if (s.headerSize == 12) {
        s.width = r.u16();
        s.height = r.i16();
        r.u16();
        s.bitCount = r.u16();
    } else if (s.headerSize >= 40) {
        s.width = r.i32();
        s.height = r.i32();
        r.u16();
        s.bitCount = r.u16();
        s.compression = r.u32();
        r.skip(12);
        s.colorsUsed = r.u32();
        if (s.headerSize >= 56)
            s.alphaMask = ByteReader(info, 52).u32();
        if (s.headerSize >= 108)
            s.colorSpace = ByteReader(info, 56).u32();
    } else {
        return s;
    }
    s.ok = r.ok() && s.width != 0 && s.height != 0
           && std::abs(s.width) * std::abs(s.height) <= kMaxBitmapPixels;
    return s;
}

std::int64_t rowBytes(const DibShape& s) {
    return (std::abs(s.width) * s.bitCount + 31) / 32 * 4;
}

// Whether each row decodes on its own: uncompressed, with no alpha channel
// (the decoder makes a bitmap whose alpha is all zero opaque, judging all
// rows together) and no colour profile stored apart from the header.
bool rowsStandAlone(const DibShape& s) {
    static constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32};
    if (std::find(std::begin(kDepths), std::end(kDepths), s.bitCount) == std::end(kDepths))
        return false;
    if (s.compression == kBiBitfields) {
        if (s.alphaMask != 0)
            return false;
    } else if (s.compression != kBiRgb) {
        return false;
    }
    if (s.headerSize == 12 && s.height < 0)
        return false;
    return s.colorSpace != kProfileEmbedded && s.colorSpace != kProfileLinked;
}

// Where the bits of a packed DIB start: after the header, the masks of a
// short header and the colour table.
std::size_t packedBitsOffset(const DibShape& s) {
    std::size_t at = s.headerSize;
    if (s.headerSize == 40 && s.compression == kBiBitfields)
        at += 12;
    std::size_t entries = s.colorsUsed;
    if (entries == 0 && s.bitCount <= 8)
        entries = std::size_t(1) << s.bitCount;
    return at + entries * (s.headerSize == 12 ? 3 : 4);
}

// Rewrites a DIB_PAL_COLORS colour table (16-bit palette indices) as RGB
// entries from the selected palette; the result is header + table only.
std::optional<std::vector<std::uint8_t>> expandPaletteTable(Bytes info, const DibShape& s,
                                                            const std::vector<QRgb>& palette,
                                                            std::size_t* tableBytesOut) {
    if (s.bitCount > 8 || s.headerSize < 12 || s.headerSize > info.size())
        return std::nullopt;
    std::size_t entries = s.colorsUsed ? s.colorsUsed : (std::size_t(1) << s.bitCount);
    entries = std::min<std::size_t>(entries, 256);
    const std::size_t tableBytes = entries * 2;
    if (s.headerSize + tableBytes > info.size())
        return std::nullopt;
    std::vector<std::uint8_t> out(info.begin(), info.begin() + s.headerSize);
    ByteReader r(info, s.headerSize);
    const int entrySize = s.headerSize == 12 ? 3 : 4;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint16_t index = r.u16();
        const QRgb c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
        out.push_back(std::uint8_t(qBlue(c)));
        out.push_back(std::uint8_t(qGreen(c)));
        out.push_back(std::uint8_t(qRed(c)));
        if (entrySize == 4)
            out.push_back(0);
    }
    *tableBytesOut = tableBytes;
    return out;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// `rows` of the bitmap decoded as a bitmap of their own: the header with
// their height, and their bits. Nothing when they cannot stand alone, when
// they are all the rows, or when some of the bits are missing.
std::optional<QImage> decodeRowsAlone(Bytes info, Bytes bits, const DibShape& s, RowSpan rows) {
    const std::int64_t height = std::abs(s.height);
    const std::int64_t step = rowBytes(s);
    if (!rowsStandAlone(s) || rows.first < 0 || rows.last > height || rows.first >= rows.last
        || (rows.first == 0 && rows.last == height) || std::uint64_t(step * height) > bits.size()
        || info.size() < s.headerSize)
        return std::nullopt;
    const std::int64_t count = rows.last - rows.first;
    // Bottom-up bitmaps store their last row first.
    const std::int64_t stored = s.height > 0 ? height - rows.last : rows.first;
    std::vector<std::uint8_t> header(info.begin(), info.end());
    if (s.headerSize == 12) {
        header[6] = std::uint8_t(count);
        header[7] = std::uint8_t(count >> 8);
    } else {
        put32(header, 8, std::uint32_t(s.height > 0 ? count : -count));
        put32(header, 20, std::uint32_t(count * step));
    }
    Expected<QImage> image =
        decodeDib(header, bits.subspan(std::size_t(stored * step), std::size_t(count * step)));
    if (!image || image->isNull())
        return std::nullopt;
    return *image;
}

// The bitmap from its header and table (`info`) and bits, `rows` of it when
// they stand alone; `whole` decodes it all as the record stores it.
template <typename Whole>
std::optional<DibImage> decodeShaped(Bytes info, Bytes bits, const DibShape& s, std::optional<RowSpan> rows,
                                     Whole whole) {
    DibImage out;
    out.bottomUp = s.height > 0;
    out.height = int(std::abs(s.height));
    if (rows) {
        if (std::optional<QImage> part = decodeRowsAlone(info, bits, s, *rows)) {
            out.image = *part;
            out.firstRow = rows->first;
            return out;
        }
    }
    Expected<QImage> image = whole();
    if (!image || image->isNull())
        return std::nullopt;
    out.image = *image;
    return out;
}

// A 1-bpp header with a black and white colour table in place of its own,
// so the decoded colours tell the bits apart.
std::optional<std::vector<std::uint8_t>> blackWhiteHeader(Bytes info, const DibShape& s) {
    if (!s.ok || s.bitCount != 1 || s.compression != kBiRgb || info.size() < s.headerSize)
        return std::nullopt;
    std::vector<std::uint8_t> out(info.begin(), info.begin() + s.headerSize);
    if (s.headerSize >= 40)
        put32(out, 32, 2); // colours used
    const std::size_t entry = s.headerSize == 12 ? 3 : 4;
    out.insert(out.end(), entry, 0x00);
    out.insert(out.end(), entry, 0xFF);
    if (entry == 4)
        out.back() = 0;
    return out;
}

std::optional<QImage> monochromeBits(const std::vector<std::uint8_t>& header, Bytes bits) {
    Expected<QImage> image = decodeDib(header, bits);
    if (!image || image->isNull())
        return std::nullopt;
    const QList<QRgb> table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    QImage out = image->format() == QImage::Format_Indexed8 ? *image
                                                            : image->convertToFormat(QImage::Format_Indexed8, table);
    out.setColorTable(table);
    return out;
}

} // namespace

std::optional<QImage> decodeMonochromeBits(Bytes info, Bytes bits) {
    const auto header = blackWhiteHeader(info, dibShape(info));
    if (!header)
        return std::nullopt;
    return monochromeBits(*header, bits);
}

std::optional<QImage> decodePackedMonochromeBits(Bytes packed) {
    const DibShape s = dibShape(packed);
    const auto header = blackWhiteHeader(packed, s);
    const std::size_t at = packedBitsOffset(s);
    if (!header || at > packed.size())
        return std::nullopt;
    return monochromeBits(*header, packed.subspan(at));
}

std::optional<DibSize> dibSize(Bytes info) {
    const DibShape s = dibShape(info);
    if (!s.ok)
        return std::nullopt;
    return DibSize{QSize(int(std::abs(s.width)), int(std::abs(s.height))), s.height > 0};
}

std::optional<DibImage> decodeDibParts(Bytes info, Bytes bits, std::uint32_t usage, const std::vector<QRgb>& palette,
                                       std::optional<RowSpan> rows) {
    const DibShape s = dibShape(info);
    if (!s.ok)
        return std::nullopt;
    std::vector<std::uint8_t> table;
    if (usage == 1) {
        std::size_t tableBytes = 0;
        auto expanded = expandPaletteTable(info, s, palette, &tableBytes);
        if (!expanded)
            return std::nullopt;
        table = std::move(*expanded);
        info = table;
    }
    return decodeShaped(info, bits, s, rows, [&] { return decodeDib(info, bits); });
}

std::optional<DibImage> decodePackedDibBytes(Bytes packed, std::uint32_t usage, const std::vector<QRgb>& palette,
                                             std::optional<RowSpan> rows) {
    const DibShape s = dibShape(packed);
    if (!s.ok)
        return std::nullopt;
    if (usage == 1) {
        std::size_t tableBytes = 0;
        const auto table = expandPaletteTable(packed, s, palette, &tableBytes);
        if (!table)
            return std::nullopt;
        const Bytes bits = packed.subspan(std::min(packed.size(), s.headerSize + tableBytes));
        return decodeShaped(*table, bits, s, rows, [&] { return decodeDib(*table, bits); });
    }
    // Rows are cut out only where the bits fill the rest of the record
    // exactly, so the table is surely read as the decoder reads it.
    const std::size_t at = packedBitsOffset(s);
    const bool exact = at <= packed.size() && packed.size() - at == std::uint64_t(rowBytes(s) * std::abs(s.height));
    return decodeShaped(packed.first(exact ? at : 0), packed.subspan(exact ? at : packed.size()), s,
                        exact ? rows : std::nullopt, [&] { return decodePackedDib(packed); });
}

} // namespace gb::metafile
