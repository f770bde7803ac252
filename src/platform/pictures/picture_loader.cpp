// Picture loading: read the file, then hand its bytes to the decoder that
// recognises them.
#include "platform/pictures/picture_loader.h"

#include "platform/files.h"
#include "platform/pictures/byte_source.h"
#include "platform/pictures/dib.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/raster.h"

#include <QFile>

namespace gb {

Expected<PicturePtr> decodePicture(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return Expected<PicturePtr>::failure(QStringLiteral("the file is empty"));
    if (looksLikeMetafile(bytes))
        return decodeMetafile(bytes);
    return decodeRaster(bytes);
}

Expected<PicturePtr> readPicture(QFile& file) {
    // A device or a pipe has no end to read to (/dev/zero never stops).
    if (file.isSequential())
        return Expected<PicturePtr>::failure(
            QStringLiteral("it is a device, a pipe or a socket, not a file"));
    if (file.peek(2) == "BM") {
        FileSource source(file, 0, std::uint64_t(file.size()));
        Expected<QImage> image = decodeBmpFile(source);
        if (!image)
            return Expected<PicturePtr>::failure(image.reason());
        return PicturePtr(std::make_shared<RasterPicture>(std::move(image).value()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Expected<PicturePtr>::failure(libraryText(file.errorString()));
    return decodePicture(bytes);
}

Expected<PicturePtr> loadPicture(const QString& windowsPath, const DriveMap& drives) {
    Expected<std::unique_ptr<QFile>> file =
        Files(drives).openForReading(windowsPath, kMaxPictureFileBytes);
    if (!file)
        return Expected<PicturePtr>::failure(file.reason());
    return readPicture(*file.value());
}

} // namespace gb
