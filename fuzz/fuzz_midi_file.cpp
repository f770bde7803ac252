// libFuzzer target for the MIDI file reader (bare .mid and RIFF .rmi).
#include "platform/devices/midi_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto song = gb::parseMidiSong(bytes);
    if (song) {
        // The tempo walk must be usable both ways on whatever was accepted.
        const double ms = song->msAtTick(song->endTick);
        (void)song->tickAtMs(ms / 2);
    }
    return 0;
}
