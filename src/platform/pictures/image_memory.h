// Pixel memory for large decoded pictures.
#pragma once

#include <QImage>

namespace gb {

// A new image of `size` in `format`, all zero bits when `zeroed` (a
// transparent picture in the 32-bit formats). Large images take fresh
// pages from the system, in huge pages where it offers them, so filling
// a 4000 x 3000 picture does not cost thousands of page faults. Null when
// the memory cannot be had.
QImage allocateImage(int width, int height, QImage::Format format, bool zeroed);

} // namespace gb
