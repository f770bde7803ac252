// Decoding of raster pictures held in memory: BMP, packed DIB, ICO and CUR.
#pragma once

#include "platform/pictures/picture.h"
#include "platform/status.h"

#include <QByteArray>

namespace gb {

// Decodes a BMP file, a packed DIB (header without the 14-byte file header),
// an icon or a cursor. The format is decided from the content alone.
Expected<PicturePtr> decodeRaster(const QByteArray& bytes);

} // namespace gb
