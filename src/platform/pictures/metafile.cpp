// Metafile recognition; playing them is not available yet.
#include "platform/pictures/metafile.h"

#include <cstring>

namespace gb {

static quint32 le32(const QByteArray& b, int at) {
    if (b.size() < at + 4)
        return 0;
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

bool looksLikeMetafile(const QByteArray& bytes) {
    if (le32(bytes, 0) == 0x9AC6CDD7u) // placeable WMF
        return true;
    if (bytes.size() >= 18) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const unsigned type = p[0] | (p[1] << 8), header = p[2] | (p[3] << 8);
        if ((type == 1 || type == 2) && header == 9)
            return true;
    }
    return le32(bytes, 0) == 1 && le32(bytes, 40) == 0x464D4520u; // EMR_HEADER, " EMF"
}

Expected<PicturePtr> decodeMetafile(const QByteArray&) {
    return Expected<PicturePtr>::failure(QStringLiteral("metafiles cannot be shown yet"));
}

} // namespace gb
