// Finding and checking the audio CD for the cdaudio device: which drive or
// image to open, and the disc's track table, checked before any reading.
#pragma once

#include "platform/status.h"

#include <QString>
#include <memory>
#include <vector>

namespace gb {

class AudioProducer;

// The track table of a disc, measured from the start of its first audio
// track: positions in milliseconds and in 44.1 kHz stereo frames.
class DiscTable {
public:
    struct Track {
        int number = 0;
        qint64 lsn = 0; // first sector
        bool audio = true;
    };

    DiscTable() = default;
    // Tracks in disc order and the lead-out sector; check() says whether
    // they make sense.
    DiscTable(std::vector<Track> tracks, qint64 leadoutLsn);

    // Empty when the table can be played; otherwise why not.
    QString check() const;

    int trackCount() const { return int(tracks_.size()); }
    int firstTrack() const;
    int lastTrack() const;
    // The first and the last audio track.
    int firstAudioTrack() const;
    int lastAudioTrack() const;
    qint64 firstAudioLsn() const { return firstLsn_; }
    qint64 audioSectors() const { return endLsn_ - firstLsn_; }
    qint64 audioFrames() const { return audioSectors() * 588; }
    qint64 lengthMs() const { return audioSectors() * 1000 / 75; }
    bool isAudioSector(qint64 lsn) const;

    // Start of a track in milliseconds (rounded up, so that a position at
    // the start belongs to the track), clamped to the audio range.
    qint64 trackStartMs(int track) const;
    // The track playing at a position.
    int trackAt(qint64 ms) const;

private:
    std::vector<Track> tracks_;
    qint64 leadoutLsn_ = 0;
    qint64 firstLsn_ = 0, endLsn_ = 0; // audio range, end exclusive
};

// Where the disc comes from: a CD drive (device path) or an image.
struct DiscSource {
    QString path;      // host path of the device or the .cue/.toc file (hostPathText)
    QString driveName; // "D:" for a mapped drive, empty for the default one
    bool isDrive = false;
};

// Where a disc's sectors come from: a drive through libcdio, or the data
// files of an image.
class DiscReader {
public:
    virtual ~DiscReader() = default;
    // Reads `count` sectors from `lsn` into `out`, 2352 bytes each of 16-bit
    // little-endian stereo samples. False when they cannot be read.
    virtual bool readAudio(qint64 lsn, int count, char* out) = 0;
};

// An opened disc whose table passed check().
struct OpenDisc {
    DiscSource source;
    std::shared_ptr<DiscReader> reader;
    DiscTable table;
};

// Opens the disc of the first "x::" drive of the drive mapping, else of the
// system's default CD drive. Refuses, with a reason, a missing drive, an
// image whose sheet is damaged or whose data files are missing or cut
// short, and a disc without audio. Images are read by the program itself
// (cdaudio_image), drives through libcdio.
Expected<OpenDisc> openDisc();
// Opens the same source again (a drive after a disc was put in).
Expected<OpenDisc> reopenDisc(const DiscSource& source);
// The disc's audio from the start of its first audio track to the end of
// its last one, as 44.1 kHz stereo frames. Sectors of data tracks in
// between, and sectors that cannot be read, play as silence.
std::unique_ptr<AudioProducer> createCdProducer(std::shared_ptr<DiscReader> reader,
                                                const DiscTable& table);
// Opens the tray of a drive.
Status ejectDrive(const DiscSource& source);

} // namespace gb
