// The sheets of CD images, .cue and .toc, read into one description of the
// disc: which stretch of which data file (or silence) lies where, and where
// each track starts. No file is touched here; the caller measures the data
// files and lays the disc out from their sizes.
#pragma once

#include "platform/devices/cdaudio_disc.h"
#include "platform/status.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace gb {

constexpr qint64 kCdFramesPerSector = 588; // 2352 bytes of 16-bit stereo

// A data file named by a sheet.
struct SheetFile {
    enum class Kind {
        LittleEndian, // raw 16-bit stereo samples, low byte first (a cue sheet's BINARY)
        BigEndian,    // high byte first (MOTOROLA; a .toc's raw audio files)
        Sound,        // a sound file (WAVE, AIFF, FLAC) read with libsndfile
    };
    QByteArray name; // as the sheet writes it, bytes and all
    Kind kind = Kind::LittleEndian;
};

// A stretch of the disc, in disc order. Lengths are in 44.1 kHz stereo
// frames, 588 to a sector.
struct SheetSpan {
    int file = -1;      // index into DiscSheet::files; -1 for silence
    qint64 offset = 0;  // where it starts in the file: bytes (raw) or frames (sound)
    qint64 frames = -1; // -1: to the end of the file
    // Raw data comes in blocks: whole sectors of `blockBytes` (2352 for
    // audio, 2048 and others for data tracks) or single frames of 4 bytes.
    // A stretch to the end of its file must end on a whole block.
    int blockBytes = 2352;
    int blockFrames = int(kCdFramesPerSector);
    bool audio = true;
    bool alignStart = false; // starts on a sector boundary: silence pads up to it
    int track = 0;           // the track it belongs to, for messages
};

struct SheetTrack {
    int number = 0;
    bool audio = true;
    // Where the track starts (its index 1): this many frames after the
    // start of span `anchorSpan`.
    int anchorSpan = 0;
    qint64 anchorFrames = 0;
};

struct DiscSheet {
    std::vector<SheetFile> files;
    std::vector<SheetSpan> spans;
    std::vector<SheetTrack> tracks;
};

// A cue sheet (FILE, TRACK, INDEX, PREGAP, POSTGAP; other lines are
// ignored). Fails with "line n: what is wrong".
Expected<DiscSheet> parseCueSheet(const QByteArray& text);
// A cdrdao table of contents (TRACK, FILE/AUDIOFILE, DATAFILE, SILENCE,
// ZERO, PREGAP, START, END, INDEX; CD-TEXT is skipped). Raw audio files hold
// big-endian samples unless SWAP follows the name, as cdrdao writes them.
Expected<DiscSheet> parseTocFile(const QByteArray& text);

// A laid-out disc: its track table, and where each frame comes from.
struct DiscSegment {
    qint64 firstFrame = 0; // on the disc
    qint64 frames = 0;
    int file = -1;     // -1: silence (also data-track contents, which never play)
    qint64 offset = 0; // as SheetSpan::offset
};

struct DiscLayout {
    std::vector<DiscSegment> segments; // in disc order; what lies between is silence
    std::vector<DiscTable::Track> tracks;
    qint64 leadoutLsn = 0;
};

// Lays the disc out from the size of each data file (bytes for raw files,
// 44.1 kHz frames for sound files). Fails when a file holds less than the
// sheet says it does; the reason names the file and fits after "is damaged
// or cut short: ".
Expected<DiscLayout> layOutDisc(const DiscSheet& sheet, const std::vector<qint64>& fileSizes);

// A name from a sheet as a user reads it.
QString sheetNameText(const QByteArray& name);

} // namespace gb
