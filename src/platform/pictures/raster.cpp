// Raster pictures held in memory: BMP files, OS/2 bitmap arrays, packed DIBs,
// icons and cursors through the project's own decoders, the format decided
// from the content alone.
#include "platform/pictures/raster.h"

#include "platform/pictures/dib.h"
#include "platform/pictures/ico.h"

#include <QBuffer>
#include <QImageReader>
#include <cstring>

namespace gb {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Compares only when the data holds at least n bytes, so a short buffer never reads past its end
// and simply fails the test.
bool startsWith(Bytes b, const char* magic, std::size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// PNG, JPEG and GIF files that carry an old picture's name still show:
// Qt reads those formats well.
Expected<PicturePtr> decodeCommonFormat(const QByteArray& bytes, const char* format) {
    // QBuffer needs a non-const QByteArray, so the bytes are copied into a local one that lives as
    // long as the reader.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // size() reads only the header, so an oversized picture is refused by its pixel count before
    // any pixels are decoded; an invalid size skips this check and leaves the decision to read().
    const QSize size = reader.size();
    if (size.isValid() &&
        std::uint64_t(size.width()) * std::uint64_t(size.height()) > kMaxPicturePixels)
        return Expected<PicturePtr>::failure(
            tooManyPixelsReason(std::uint64_t(size.width()), std::uint64_t(size.height())));
    QImage image = reader.read();
    if (image.isNull())
        return Expected<PicturePtr>::failure(
            QStringLiteral("the picture cannot be read (%1)").arg(libraryText(reader.errorString())));
    return PicturePtr(std::make_shared<RasterPicture>(std::move(image)));
}

// Passes a decoder's failure reason through unchanged, or wraps the decoded image in a
// RasterPicture.
Expected<PicturePtr> wrap(Expected<QImage> image) {
    if (!image)
        return Expected<PicturePtr>::failure(image.reason());
    return PicturePtr(std::make_shared<RasterPicture>(std::move(image).value()));
}

} // namespace

Expected<PicturePtr> decodeRaster(const QByteArray& bytes) {
    const Bytes data(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     std::size_t(bytes.size()));
    // The first test that matches picks the decoder and its result is returned as is; a failed
    // decode never falls through to the later tests.
    if (startsWith(data, "BM", 2) || startsWith(data, "BA", 2))
        return wrap(decodeBmpFile(data));
    if (looksLikeIcon(data)) {
        Expected<IconImage> icon = decodeIcon(data);
        if (!icon)
            return Expected<PicturePtr>::failure(icon.reason());
        IconImage value = std::move(icon).value();
        // Only icons and cursors carry a hotspot into the picture; the other branches give none.
        return PicturePtr(std::make_shared<RasterPicture>(std::move(value.image), value.hotspot));
    }
    if (looksLikePackedDib(data))
        return wrap(decodePackedDib(data));
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8))
        return decodeCommonFormat(bytes, "png");
    if (startsWith(data, "\xFF\xD8\xFF", 3))
        return decodeCommonFormat(bytes, "jpeg");
    if (startsWith(data, "GIF87a", 6) || startsWith(data, "GIF89a", 6))
        return decodeCommonFormat(bytes, "gif");
    return Expected<PicturePtr>::failure(QStringLiteral("not a picture in a known format"));
}

} // namespace gb
