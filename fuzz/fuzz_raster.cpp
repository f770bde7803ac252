// libFuzzer target for the raster decoders: BMP files, OS/2 bitmap arrays,
// packed DIBs, icons and cursors, and the split-header DIB entry point.
#include "platform/pictures/dib.h"
#include "platform/pictures/raster.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Reads like a file: every read copies exactly the bytes asked for (or up
// to the end) into a buffer of that size, so a decoder that uses more than
// it asked for shows under the sanitizers.
class ExactSource final : public gb::ByteSource {
public:
    explicit ExactSource(std::span<const std::uint8_t> all) : all_(all) {}
    std::uint64_t size() const override { return all_.size(); }
    gb::Expected<std::span<const std::uint8_t>> read(std::uint64_t offset,
                                                      std::size_t wanted) override {
        const std::size_t at = std::size_t(std::min<std::uint64_t>(offset, all_.size()));
        const std::size_t n = std::min(wanted, all_.size() - at);
        buffer_ = std::vector<std::uint8_t>(all_.begin() + std::ptrdiff_t(at),
                                            all_.begin() + std::ptrdiff_t(at + n));
        return std::span<const std::uint8_t>(buffer_);
    }

private:
    std::span<const std::uint8_t> all_;
    std::vector<std::uint8_t> buffer_;
};

// Reads every byte of every row of pictures of ordinary size, so a row the
// decoder got wrong shows under the sanitizers.
void touchPixels(const QImage& image) {
    if (qint64(image.width()) * image.height() > (1 << 22))
        return;
    volatile std::uint32_t sum = 0;
    const int rowBytes = (image.width() * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < rowBytes; ++x)
            sum = sum + row[x];
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Embedded PNG and JPEG data goes through Qt's image readers.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const gb::Expected<gb::PicturePtr> picture = gb::decodeRaster(bytes);
    if (picture) {
        if (const auto* raster = dynamic_cast<const gb::RasterPicture*>(picture->get()))
            touchPixels(raster->image());
    }
    // BMP files as the loader reads them from disk, a piece at a time.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        ExactSource source({data, size});
        const gb::Expected<QImage> image = gb::decodeBmpFile(source);
        if (image)
            touchPixels(*image);
    }
    // The same bytes as a metafile's bitmap record: header and bits apart.
    if (size > 8) {
        const std::size_t split = 1 + data[0] % (size - 1);
        const std::span<const std::uint8_t> all(data, size);
        (void)gb::decodeDib(all.subspan(1, split - 1), all.subspan(split));
    }
    return 0;
}
