// DIB decoding through Qt's BMP reader (to be replaced by the project's own).
#include "platform/pictures/dib.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace gb {

Expected<QImage> decodePackedDib(std::span<const std::uint8_t> packed) {
    if (packed.size() < 16)
        return Expected<QImage>::failure(QStringLiteral("the bitmap is too short"));
    const quint32 headerSize = qFromLittleEndian<quint32>(packed.data());
    QByteArray file("BM", 2);
    const quint32 total = quint32(packed.size()) + 14;
    char hdr[12] = {};
    qToLittleEndian<quint32>(total, hdr);
    qToLittleEndian<quint32>(14 + headerSize, hdr + 8); // colour tables are not accounted for here
    file.append(hdr, 12);
    file.append(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()));
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        return Expected<QImage>::failure(reader.errorString());
    return image;
}

Expected<QImage> decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits) {
    std::vector<std::uint8_t> packed(info.begin(), info.end());
    packed.insert(packed.end(), bits.begin(), bits.end());
    return decodePackedDib(packed);
}

} // namespace gb
