// EMF record parser: the header record, then every record's type and size.
#include "platform/pictures/emf_parser.h"

namespace gb::metafile {

namespace {
// Checks the fixed fields of the enhanced metafile header, then walks the whole buffer from offset
// zero, listing each record's type, offset and size. The walk stops at the end-of-file record or
// at the first record whose size is unusable. A file that stops early is still returned, marked as
// truncated, so callers can draw what was found.
constexpr std::uint32_t kSignature = 0x464D4520u; // " EMF"
constexpr std::uint32_t kHeaderMinimum = 88;
constexpr std::uint32_t kEof = 14;

EmfRect readRect(ByteReader& r) {
    EmfRect rect;
    rect.left = r.i32();
    rect.top = r.i32();
    rect.right = r.i32();
    rect.bottom = r.i32();
    return rect;
}
} // namespace

Expected<EmfFile> parseEmf(Bytes bytes) {
    EmfFile file;
    ByteReader r(bytes);
    // The 88 bytes cover every field read below, up to the device size in millimetres.
    if (!r.has(kHeaderMinimum))
        return Expected<EmfFile>::failure(QStringLiteral("the enhanced metafile header is cut short"));
    const std::uint32_t type = r.u32();
    const std::uint32_t headerSize = r.u32();
    file.bounds = readRect(r);
    file.frame = readRect(r);
    const std::uint32_t signature = r.u32();
    r.u32(); // version
    r.u32(); // bytes
    r.u32(); // records
    file.handleCount = r.u16();
    r.u16(); // reserved
    r.u32(); // description length
    r.u32(); // description offset
    r.u32(); // palette entries
    file.devicePixelsX = r.i32();
    file.devicePixelsY = r.i32();
    file.deviceMillimetersX = r.i32();
    file.deviceMillimetersY = r.i32();
    if (type != 1 || signature != kSignature || headerSize < kHeaderMinimum || headerSize % 4 != 0
        || headerSize > bytes.size())
        return Expected<EmfFile>::failure(QStringLiteral("the enhanced metafile header is not valid"));

    // The walk starts at zero, so the header record is listed first.
    std::size_t at = 0;
    bool ended = false;
    while (at + 8 <= bytes.size()) {
        ByteReader rec(bytes, at);
        const std::uint32_t recType = rec.u32();
        const std::uint32_t size = rec.u32();
        // Comparing against the remaining length instead of adding `at + size` cannot overflow. A
        // bad size ends the walk without failing the parse.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
            break;
        if (file.records.size() >= kMaxRecords)
            return Expected<EmfFile>::failure(QStringLiteral("the enhanced metafile has too many records"));
        file.records.push_back({recType, std::uint32_t(at), size});
        at += size;
        if (recType == kEof) {
            ended = true;
            break;
        }
    }
    // Reaching the buffer's end or a bad size without seeing the end-of-file record counts as
    // truncated.
    file.truncated = !ended;
    return file;
}

} // namespace gb::metafile
