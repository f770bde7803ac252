// Audio CD images made by the tests: a .cue sheet and its .bin of raw
// 16-bit little-endian stereo samples at 44.1 kHz, 2352 bytes per sector,
// and the pieces other images are made of (tones as raw samples of either
// byte order, or as sound files).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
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

// Stretches of sound, one after the other: the tone of a track (0 for
// silence) and a number of frames.
using TonePieces = QList<QPair<int, qint64>>;

// The pieces as 16-bit stereo samples at 44.1 kHz, little- or big-endian.
QByteArray cdRawAudio(const TonePieces& pieces, bool bigEndian = false);

// The pieces as a sound file written by libsndfile: a RIFF WAVE file of
// `subtype` (SF_FORMAT_PCM_16, SF_FORMAT_PCM_U8, ...) at `sampleRate`, the
// frame counts taken at that rate. False when libsndfile refused.
bool writeCdWave(const std::filesystem::path& path, const TonePieces& pieces, int sampleRate,
                 int channels, int subtype);

// Writes "<name>.cue" and "<name>.bin" into `folder`: one track per entry of
// `trackSeconds`, each its own tone.
CdImage writeCdImage(const std::filesystem::path& folder, const QString& name,
                     const QList<int>& trackSeconds);

// The frequency of a stretch of interleaved stereo float frames, from the
// left channel's rising zero crossings.
double measureTone(const float* frames, qint64 count, int sampleRate = 44100);

} // namespace gbtest
