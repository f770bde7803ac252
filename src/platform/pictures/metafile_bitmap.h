// Bitmaps inside metafile records: what their headers say, and their pixels,
// decoded whole or only for the rows a view of the picture shows.
#pragma once

#include "platform/pictures/metafile_bytes.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace gb::metafile {

// Largest bitmap decoded from a record, in pixels.
constexpr std::int64_t kMaxBitmapPixels = 64LL * 1024 * 1024;

// Rows [first, last) of a bitmap, counted from its top.
struct RowSpan {
    int first = 0;
    int last = 0;
};

// A bitmap's size and whether its rows are stored bottom-up (source
// rectangles in records count from the bottom then), from its header alone.
struct DibSize {
    QSize size;
    bool bottomUp = true;
};

// Nothing when the header is damaged or the bitmap larger than the pixel cap.
std::optional<DibSize> dibSize(Bytes info);

// A decoded device-independent bitmap, or the band of its rows that was
// asked for: `image` holds rows [firstRow, firstRow + image.height()) of a
// bitmap `height` rows high.
struct DibImage {
    QImage image;
    bool bottomUp = true;
    int firstRow = 0;
    int height = 0;
};

// DIB with colour table `usage` 0 (RGB) or 1 (indices into `palette`).
// With `rows`, only those rows are decoded when each row of the bitmap
// decodes on its own (uncompressed, all its bits present, no alpha judged
// over the whole bitmap); otherwise, and without `rows`, the whole bitmap.
// Nothing when the bitmap is damaged or larger than the pixel cap.
std::optional<DibImage> decodeDibParts(Bytes info, Bytes bits, std::uint32_t usage,
                                       const std::vector<QRgb>& palette,
                                       std::optional<RowSpan> rows = std::nullopt);
std::optional<DibImage> decodePackedDibBytes(Bytes packed, std::uint32_t usage, const std::vector<QRgb>& palette,
                                             std::optional<RowSpan> rows = std::nullopt);

// The bits of a bitmap of one bit a pixel, whatever its colour table says:
// an 8-bit image of indices 0 and 1 (colour table black, white). Nothing
// when the bitmap has another depth or is damaged.
std::optional<QImage> decodeMonochromeBits(Bytes info, Bytes bits);
std::optional<QImage> decodePackedMonochromeBits(Bytes packed);

} // namespace gb::metafile
