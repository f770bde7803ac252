// WMF record parser: placeable header, standard header, record list.
#include "platform/pictures/wmf_parser.h"

namespace gb::metafile {

namespace {
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
} // namespace

Expected<WmfFile> parseWmf(Bytes bytes) {
    WmfFile file;
    ByteReader r(bytes);
    std::size_t start = 0;
    // A separate reader peeks at the key, so r still starts at byte 0 for the placeable fields.
    if (bytes.size() >= 4 && ByteReader(bytes).u32() == kPlaceableKey) {
        // The placeable header must be followed by a whole standard header, 22 + 18 = 40 bytes at
        // least.
        if (bytes.size() < kPlaceableSize + kHeaderSize)
            return Expected<WmfFile>::failure(QStringLiteral("the metafile header is cut short"));
        r.skip(6); // key, handle
        const int l = r.i16(), t = r.i16(), rt = r.i16(), b = r.i16();
        file.placeable = true;
        // Corners are sorted so the frame is never inverted: left 500 with right 100 gives left
        // 100, right 500.
        file.left = std::min(l, rt);
        file.right = std::max(l, rt);
        file.top = std::min(t, b);
        file.bottom = std::max(t, b);
        file.unitsPerInch = r.u16();
        start = kPlaceableSize;
    }
    r.seek(start);
    if (!r.has(kHeaderSize))
        return Expected<WmfFile>::failure(QStringLiteral("the metafile header is cut short"));
    const unsigned type = r.u16();
    const unsigned headerWords = r.u16();
    r.u16(); // version
    r.u32(); // size in words
    file.objectCount = r.u16();
    r.u32(); // largest record
    r.u16(); // unused
    // Nine words are the 18 header bytes read above; any other count, or a type other than 1 or 2,
    // refuses the file.
    if ((type != 1 && type != 2) || headerWords != 9)
        return Expected<WmfFile>::failure(QStringLiteral("the metafile header is not valid"));

    std::size_t at = start + kHeaderSize;
    bool ended = false;
    while (at + 6 <= bytes.size()) {
        ByteReader rec(bytes, at);
        const std::uint32_t words = rec.u32();
        const std::uint16_t function = rec.u16();
        if (function == 0) { // end of the metafile
            ended = true;
            break;
        }
        // A record is at least its size and function; anything shorter or
        // reaching past the end ends the list.
        if (words < 3 || words > (bytes.size() - at) / 2)
            break;
        if (file.records.size() >= kMaxRecords)
            return Expected<WmfFile>::failure(QStringLiteral("the metafile has too many records"));
        // A 3-word record has no parameters; one of 5 words at offset 40 has 4 bytes of parameters
        // from 46, and the next record starts at 50.
        file.records.push_back({function, std::uint32_t(at + 6), std::uint32_t(words * 2 - 6)});
        at += std::size_t(words) * 2;
    }
    // A list that ends on a bad size still plays, marked truncated; only with no records at all is
    // it refused.
    file.truncated = !ended;
    if (file.records.empty() && !ended)
        return Expected<WmfFile>::failure(QStringLiteral("the metafile holds no readable records"));
    return file;
}

} // namespace gb::metafile
