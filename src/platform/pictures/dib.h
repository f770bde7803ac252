// The device-independent bitmap decoder: every BMP variant, with or without
// the 14-byte file header, and the bitmaps inside metafile records.
#pragma once

#include "platform/pictures/byte_source.h"
#include "platform/status.h"

#include <QImage>
#include <cstdint>
#include <span>

namespace gb {

// Largest picture decoded, in pixels (256 megapixels); bigger ones are
// refused with a reason instead of exhausting memory.
constexpr std::uint64_t kMaxPicturePixels = 256ULL * 1024 * 1024;

// The refusal for a picture over the pixel limit.
QString tooManyPixelsReason(std::uint64_t width, std::uint64_t height);

// A packed DIB: the info header, its colour table and the pixel bits, one
// after the other (what a .dib file or a metafile's DIB record holds).
Expected<QImage> decodePackedDib(std::span<const std::uint8_t> packed);

// A DIB whose info header (with colour table) and pixel bits lie apart, as
// in the bitmap records of enhanced metafiles.
Expected<QImage> decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);

// A BMP file: the 14-byte "BM" file header followed by a DIB, or an OS/2
// bitmap array ("BA") whose first bitmap is shown.
Expected<QImage> decodeBmpFile(std::span<const std::uint8_t> file);

// The same for a BMP file read through `file`: uncompressed and run-length
// bits are read in pieces straight into the picture.
Expected<QImage> decodeBmpFile(ByteSource& file);

// The bitmap of an icon or cursor entry: a packed DIB of twice the picture's
// height, the colour bits followed by the 1-bit transparency (AND) mask.
Expected<QImage> decodeIconDib(std::span<const std::uint8_t> packed);

// True when the first bytes are the header size of a DIB this decoder reads.
bool looksLikePackedDib(std::span<const std::uint8_t> bytes);

} // namespace gb
