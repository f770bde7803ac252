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
    // The song as read, written again as a clean Standard MIDI File for the
    // synthesizer, whose own reader refuses what ours reads: every track
    // holds the events read here at the same ticks, each channel event with
    // its own status byte, tempo events of exactly three bytes and system-
    // exclusive (F0) events; other meta events and escape (F7) events are
    // left out. Track lengths are exact, each track ends with an end of
    // track at its last event, the header counts the tracks present, and
    // SMPTE time becomes ticks per quarter note at a tempo that keeps every
    // tick's time.
    QByteArray smf;
    int format = 0;
    int trackCount = 0; // tracks actually present
    int division = 0;   // ticks per quarter note, or SMPTE when negative
    qint64 endTick = 0; // end of the longest track
    std::vector<MidiTempoPoint> tempoMap; // sorted by tick, starts at 0
    double lengthMs = 0;
    qint64 firstNoteTick = -1; // first note-on with a velocity; -1 for none
    bool damaged = false; // a track ended on bytes that could not be read

    // Whether a note starts before the end: something to hear.
    bool hasNotes() const { return firstNoteTick >= 0 && firstNoteTick < endTick; }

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
