// Icon and cursor files: a bounds-checked directory parser over the bytes in
// memory, bitmap entries through the DIB decoder, PNG entries through Qt.
#include "platform/pictures/ico.h"

#include "platform/pictures/dib.h"
#include "platform/pictures/dib_endian.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace gb {

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using Bytes = std::span<const u8>;

// Copied byte for byte from the start of the file with memcpy, so its layout must match the six
// bytes on disk, as the static_assert below checks.
struct IconDir {
    le::U16 reserved;
    le::U16 type; // 1 icon, 2 cursor
    le::U16 count;
};

// One sixteen-byte directory record, read from offset 6 + 16 × index; for cursors the planes and
// bitCount fields carry the hot spot instead.
struct IconDirEntry {
    quint8 width;  // 0 means 256
    quint8 height; // 0 means 256
    quint8 colorCount;
    quint8 reserved;
    le::U16 planes;   // cursors: hot spot x
    le::U16 bitCount; // cursors: hot spot y
    le::U32 bytesInRes;
    le::U32 imageOffset;
};

// The offset arithmetic in readIconDirectory relies on these exact sizes; any padding would shift
// every field read after the first.
static_assert(sizeof(IconDir) == 6);
static_assert(sizeof(IconDirEntry) == 16);

constexpr u8 kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Compares the first eight bytes of an entry's data with the PNG signature; shorter data is never
// PNG.
bool isPng(Bytes b) {
    return b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0;
}

// Reads size and depth from the entry's own data, which is what gets drawn.
void peekEntry(Bytes data, IconEntry& e) {
    if (e.png) {
        // IHDR: length, "IHDR", width, height (big-endian), bit depth, colour type.
        if (data.size() < 26 || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
            return;
        const u32 w = qFromBigEndian<u32>(data.data() + 16);
        const u32 h = qFromBigEndian<u32>(data.data() + 20);
        const int depth = data[24];
        // Samples per pixel from the PNG colour type: 2 gives 3, 4 gives 2, 6 gives 4, any other
        // type 1, so an 8-bit type 6 image yields bitCount 32.
        const int channels = data[25] == 2 ? 3 : data[25] == 4 ? 2 : data[25] == 6 ? 4 : 1;
        // Zero or over-large dimensions keep the directory's size rather than wrapping into a
        // negative int.
        if (w > 0 && h > 0 && w <= 0x7FFFFFFF && h <= 0x7FFFFFFF)
            e.size = QSize(int(w), int(h));
        e.bitCount = depth * channels;
        return;
    }
    if (data.size() < 16)
        return;
    const u32 hs = qFromLittleEndian<u32>(data.data());
    // A 12-byte header holds 16-bit width and height; the height covers both the colour bitmap and
    // the AND mask, so 64 becomes 32.
    if (hs == 12) {
        e.size = QSize(qFromLittleEndian<quint16>(data.data() + 4),
                       qFromLittleEndian<quint16>(data.data() + 6) / 2);
        e.bitCount = qFromLittleEndian<quint16>(data.data() + 10);
    } else if (hs >= 16 && hs <= 124) {
        const qint32 w = qFromLittleEndian<qint32>(data.data() + 4);
        const qint32 h = qFromLittleEndian<qint32>(data.data() + 8);
        if (w > 0 && h > 1)
            e.size = QSize(w, h / 2);
        e.bitCount = qFromLittleEndian<quint16>(data.data() + 14);
    }
}

} // namespace

bool looksLikeIcon(std::span<const std::uint8_t> bytes) {
    // Needs at least six bytes, which also keeps the directory memcpy in readIconDirectory within
    // the data.
    return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 &&
           (bytes[2] == 1 || bytes[2] == 2) && bytes[3] == 0;
}

Expected<std::vector<IconEntry>> readIconDirectory(std::span<const std::uint8_t> file) {
    using Result = Expected<std::vector<IconEntry>>;
    if (!looksLikeIcon(file))
        return Result::failure(QStringLiteral("not an icon or cursor file"));
    IconDir dir;
    std::memcpy(static_cast<void*>(&dir), file.data(), sizeof dir);
    const bool cursor = dir.type == 2;
    const QString kind = cursor ? QStringLiteral("cursor") : QStringLiteral("icon");
    if (dir.count == 0)
        return Result::failure(QStringLiteral("the %1 file holds no pictures").arg(kind));

    std::vector<IconEntry> entries;
    // The index is 64-bit so the offset arithmetic cannot wrap, even with a count of 65535.
    // Example: a count of 3 needs 6 + 3 × 16 = 54 bytes; with 40 bytes only entries 0 and 1 are
    // kept.
    for (u64 i = 0; i < dir.count; ++i) {
        const u64 at = sizeof(IconDir) + i * sizeof(IconDirEntry);
        if (at + sizeof(IconDirEntry) > file.size())
            break; // a cut-short directory: keep the entries that are whole
        IconDirEntry de;
        std::memcpy(static_cast<void*>(&de), file.data() + at, sizeof de);
        IconEntry e;
        // A zero width or height in the directory stands for 256; peekEntry may replace this with
        // the size the data records.
        e.size = QSize(de.width ? de.width : 256, de.height ? de.height : 256);
        e.bitCount = cursor ? 0 : int(de.bitCount);
        e.offset = de.imageOffset;
        e.bytes = de.bytesInRes;
        if (cursor)
            e.hotspot = QPoint(de.planes, de.bitCount);
        // An offset past the end leaves png false and keeps the directory's size and depth;
        // decodeIconEntry rejects such an entry later.
        if (e.offset < file.size()) {
            const Bytes data = file.subspan(e.offset);
            e.png = isPng(data);
            peekEntry(data, e);
        }
        entries.push_back(e);
    }
    if (entries.empty())
        return Result::failure(QStringLiteral("the %1 file's directory is cut short").arg(kind));
    return entries;
}

Expected<IconImage> decodeIconEntry(std::span<const std::uint8_t> file, const IconEntry& entry) {
    using Result = Expected<IconImage>;
    // Offsets below six point into the directory header itself.
    if (entry.offset >= file.size() || entry.offset < sizeof(IconDir))
        return Result::failure(QStringLiteral("the picture's data lies outside the file"));
    // The data runs to the end of the file: size fields are often too small
    // (PNG entries especially), and each decoder stops where its data ends.
    const Bytes data = file.subspan(entry.offset);
    IconImage out;
    out.hotspot = entry.hotspot;
    if (entry.png) {
        // fromRawData wraps the file's bytes without copying them, so the buffer and reader must
        // not outlive `file`.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                                   qsizetype(data.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // The size comes from the header before any pixels are decoded, so an oversized PNG fails
        // without allocating; an unknown size falls through to read.
        const QSize size = reader.size();
        if (size.isValid() && u64(size.width()) * u64(size.height()) > kMaxPicturePixels)
            return Result::failure(tooManyPixelsReason(u64(size.width()), u64(size.height())));
        const QImage img = reader.read();
        if (img.isNull())
            return Result::failure(QStringLiteral("the PNG picture in the file cannot be read (%1)")
                                       .arg(libraryText(reader.errorString())));
        out.image = img.convertToFormat(QImage::Format_ARGB32);
        return out;
    }
    Expected<QImage> img = decodeIconDib(data);
    if (!img)
        return Result::failure(img.reason());
    out.image = std::move(img).value();
    return out;
}

Expected<IconImage> decodeIcon(std::span<const std::uint8_t> file) {
    const Expected<std::vector<IconEntry>> dir = readIconDirectory(file);
    if (!dir)
        return Expected<IconImage>::failure(dir.reason());
    std::vector<IconEntry> order = *dir;
    // Largest area first, then deeper colour; stable_sort keeps directory order for ties. Example:
    // 16×16 at 32 bits, 256×256 at 32, 48×48 at 8 are tried as 256, 48, 16.
    std::stable_sort(order.begin(), order.end(), [](const IconEntry& a, const IconEntry& b) {
        const u64 areaA = u64(a.size.width()) * u64(a.size.height());
        const u64 areaB = u64(b.size.width()) * u64(b.size.height());
        if (areaA != areaB)
            return areaA > areaB;
        return a.bitCount > b.bitCount;
    });
    // A damaged directory may list thousands of entries: try the best few.
    constexpr std::size_t kMaxTries = 8;
    if (order.size() > kMaxTries)
        order.resize(kMaxTries);
    QString firstReason;
    for (const IconEntry& e : order) {
        Expected<IconImage> img = decodeIconEntry(file, e);
        if (img)
            return img;
        // The reason reported is that of the best-ranked entry that failed, not the last one
        // tried.
        if (firstReason.isEmpty())
            firstReason = img.reason();
    }
    return Expected<IconImage>::failure(firstReason);
}

} // namespace gb
