/*
 * Allocates pixel memory for a QImage. Below 4 MiB, or off Linux, QImage allocates its own. Larger
 * images on Linux get an anonymous private mapping aligned to 2 MiB and handed to QImage with
 * unmap as its cleanup, so the mapping is released when the last image sharing it goes away.
 */
#include "platform/pictures/image_memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace gb {

namespace {

#ifdef __linux__
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kFreshPagesFrom = 4u << 20; // smaller images come from the heap

struct Mapping {
    void* base;
    std::size_t length;
};

// Unmaps the whole mapping from its original base and length, not from the aligned start, then
// deletes the record that held them.
void unmap(void* info) {
    auto* m = static_cast<Mapping*>(info);
    ::munmap(m->base, m->length);
    delete m;
}
#endif

} // namespace

QImage allocateImage(int width, int height, QImage::Format format, bool zeroed) {
    if (width <= 0 || height <= 0)
        return {};
#ifdef __linux__
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to 32 bits: width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12 bytes.
    const qsizetype bytesPerLine = ((qsizetype(width) * depth + 31) / 32) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(height);
    if (bytes >= kFreshPagesFrom) {
        // Anonymous pages arrive zeroed; the mapping is aligned to a huge page
        // so the kernel can back it with them.
        const std::size_t length = bytes + kHugePage;
        void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (base != MAP_FAILED) {
            auto* aligned = reinterpret_cast<uchar*>(
                (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
            ::madvise(aligned, bytes, MADV_HUGEPAGE);
            auto* mapping = new Mapping{base, length};
            QImage image(aligned, width, height, bytesPerLine, format, unmap, mapping);
            if (!image.isNull())
                return image;
            // When QImage refuses the buffer, the mapping is released here and the heap path below
            // is tried.
            unmap(mapping);
        }
    }
#endif
    QImage image(width, height, format);
    if (zeroed && !image.isNull())
        image.fill(0);
    return image;
}

} // namespace gb
