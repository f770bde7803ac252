// libFuzzer target for the CD image sheets (.cue and .toc) and the layout
// made from them, with data files of sizes taken from the input.
#include "platform/devices/cdaudio_sheet.h"

#include <cstddef>
#include <cstdint>

namespace {

void layOut(const gb::Expected<gb::DiscSheet>& sheet, const uint8_t* data, size_t size) {
    if (!sheet)
        return;
    std::vector<qint64> sizes;
    for (size_t i = 0; i < sheet->files.size(); ++i)
        sizes.push_back(size > 0 ? qint64(data[i % size]) * 2352 * 75 : 0);
    const auto layout = gb::layOutDisc(*sheet, sizes);
    if (layout) {
        const gb::DiscTable table(layout->tracks, layout->leadoutLsn);
        if (table.check().isEmpty())
            (void)table.trackAt(table.lengthMs() / 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    layOut(gb::parseCueSheet(bytes), data, size);
    layOut(gb::parseTocFile(bytes), data, size);
    return 0;
}
