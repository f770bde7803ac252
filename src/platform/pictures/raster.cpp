// Raster pictures through Qt's image reader, the format decided from content.
#include "platform/pictures/raster.h"

#include <QBuffer>
#include <QImageReader>

namespace gb {

Expected<PicturePtr> decodeRaster(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return Expected<PicturePtr>::failure(QStringLiteral("not a picture in a known format (%1)")
                                                 .arg(reader.errorString()));
    return PicturePtr(std::make_shared<RasterPicture>(std::move(image)));
}

} // namespace gb
