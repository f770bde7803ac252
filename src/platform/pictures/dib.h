// The device-independent bitmap decoder: every BMP variant, with or without
// the 14-byte file header, and the bitmaps inside metafile records.
#pragma once

#include "platform/status.h"

#include <QImage>
#include <cstdint>
#include <span>

namespace gb {

// A packed DIB: the info header, its colour table and the pixel bits, one
// after the other (what a .dib file or a metafile's DIB record holds).
Expected<QImage> decodePackedDib(std::span<const std::uint8_t> packed);

// A DIB whose info header (with colour table) and pixel bits lie apart, as
// in the bitmap records of enhanced metafiles.
Expected<QImage> decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);

} // namespace gb
