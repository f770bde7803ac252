// libFuzzer target for the raster decoders: BMP files, OS/2 bitmap arrays,
// packed DIBs, icons and cursors, and the split-header DIB entry point.
#include "platform/pictures/dib.h"
#include "platform/pictures/raster.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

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
        // Read every pixel of pictures of ordinary size, so a row the decoder
        // got wrong shows under the sanitizers.
        const auto* raster = dynamic_cast<const gb::RasterPicture*>(picture->get());
        if (raster && qint64(raster->image().width()) * raster->image().height() <= (1 << 22)) {
            const QImage& image = raster->image();
            volatile std::uint32_t sum = 0;
            for (int y = 0; y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    sum = sum + row[x];
            }
        }
    }
    // The same bytes as a metafile's bitmap record: header and bits apart.
    if (size > 8) {
        const std::size_t split = 1 + data[0] % (size - 1);
        const std::span<const std::uint8_t> all(data, size);
        (void)gb::decodeDib(all.subspan(1, split - 1), all.subspan(split));
    }
    return 0;
}
