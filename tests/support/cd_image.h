// Audio CD images made by the tests: a .cue sheet and its .bin of raw
// 16-bit little-endian stereo samples at 44.1 kHz, 2352 bytes per sector.
#pragma once

#include <QList>
#include <QString>
#include <filesystem>

namespace gbtest {

struct CdImage {
    std::filesystem::path cue;
    std::filesystem::path bin;
    QList<qint64> trackStartMs; // track 1 first
    qint64 lengthMs = 0;
};

// The tone of track n: a sine of n * 300 Hz, so each track sounds different.
double cdTrackTone(int track);

// Writes "<name>.cue" and "<name>.bin" into `folder`: one track per entry of
// `trackSeconds`, each its own tone.
CdImage writeCdImage(const std::filesystem::path& folder, const QString& name,
                     const QList<int>& trackSeconds);

// The frequency of a stretch of interleaved stereo float frames, from the
// left channel's rising zero crossings.
double measureTone(const float* frames, qint64 count, int sampleRate = 44100);

} // namespace gbtest
