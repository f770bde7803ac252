// Standard MIDI files, bare or wrapped in a RIFF RMID file: the song's bytes,
// its tempo map and its exact length in milliseconds.
#pragma once

#include "platform/status.h"

#include <QByteArray>
#include <vector>

namespace gb {

struct MidiTempoPoint {
    qint64 tick = 0;
    qint64 microsPerQuarter = 500000;
    double msAtTick = 0; // time at which this tempo starts
};

struct MidiSong {
    QByteArray smf; // the Standard MIDI File itself (unwrapped from RMID)
    int format = 0;
    int trackCount = 0; // tracks actually present
    int division = 0;   // ticks per quarter note, or SMPTE when negative
    qint64 endTick = 0; // end of the longest track
    std::vector<MidiTempoPoint> tempoMap; // sorted by tick, starts at 0
    double lengthMs = 0;

    // Time of a tick, walking the tempo map.
    double msAtTick(qint64 tick) const;
    // The tick at a time (the inverse of msAtTick).
    qint64 tickAtMs(double ms) const;
};

// Longest song accepted; a longer one comes from a damaged file.
constexpr double kMidiMaxLengthMs = 24.0 * 3600 * 1000;

// Parses a file's bytes: an .mid, or an .rmi whose RIFF "data" chunk holds
// the MIDI file. Every length and offset is checked against the data; a
// track cut short ends where its data ends.
Expected<MidiSong> parseMidiSong(const QByteArray& bytes);

// The Standard MIDI File inside a RIFF RMID file, or the bytes unchanged
// when they are not RIFF. Fails for a RIFF file without a "data" chunk.
Expected<QByteArray> unwrapRmid(const QByteArray& bytes);

} // namespace gb
