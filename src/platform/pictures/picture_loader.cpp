// Picture loading: read the file, then hand its bytes to the decoder that
// recognises them.
#include "platform/pictures/picture_loader.h"

#include "platform/files.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/raster.h"

namespace gb {

Expected<PicturePtr> decodePicture(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return Expected<PicturePtr>::failure(QStringLiteral("the file is empty"));
    if (looksLikeMetafile(bytes))
        return decodeMetafile(bytes);
    return decodeRaster(bytes);
}

Expected<PicturePtr> loadPicture(const QString& windowsPath, const DriveMap& drives) {
    const Expected<QByteArray> bytes = Files(drives).readAll(windowsPath, kMaxPictureFileBytes);
    if (!bytes)
        return Expected<PicturePtr>::failure(bytes.reason());
    return decodePicture(*bytes);
}

} // namespace gb
