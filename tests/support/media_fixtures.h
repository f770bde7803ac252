// Sound files made by the tests: wave files through libsndfile or byte by
// byte, MIDI files of format 0 and 1 with tempo changes, and RMID wrapping.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace gbtest {

// A temporary drive prefix (GLIMMERBOX_PREFIX) and a folder for media; the
// folder is reached through drive Z: like any host path.
class MediaFolder {
public:
    MediaFolder();
    bool ok() const { return dir_.isValid(); }
    // Host path of a file in the folder.
    QString hostPath(const QString& name) const;
    // Windows path ("Z:\tmp\...\name") of a file in the folder.
    QString windowsPath(const QString& name) const;
    // Writes bytes into a file; returns its Windows path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

// A wave file of a sine tone written by libsndfile in `format` (an
// SF_FORMAT_* subtype such as SF_FORMAT_PCM_16, with SF_FORMAT_WAV added).
// Returns false when libsndfile refused.
bool writeWave(const QString& hostPath, int subtype, int sampleRate, int channels, qint64 frames);

// An unsigned 8-bit mono wave file with an odd number of samples, so its
// data chunk has odd size and a pad byte, followed by an odd-sized LIST
// chunk.
QByteArray oddChunkWave(int sampleRate, qint64 frames);

// A format 0 MIDI file at 480 ticks per quarter: 1 s at 120 bpm, 0.5 s at
// 240 bpm, then 0.5 s at 60 bpm (2.0 s), with notes throughout.
QByteArray midiFormat0();
constexpr qint64 kMidiFormat0Ms = 2000;

// A format 1 MIDI file: a tempo track (96 ticks per quarter; 100 bpm, then
// 150 bpm from tick 192, then 75 bpm from tick 384) and two note tracks, the
// longer ending at tick 480: 1200 + 800 + 800 = 2800 ms.
QByteArray midiFormat1();
constexpr qint64 kMidiFormat1Ms = 2800;

// The same song inside a RIFF RMID file, with an odd-sized chunk before the
// "data" chunk.
QByteArray wrapRmid(const QByteArray& smf);

// Pieces for hand-made MIDI files.
QByteArray midiVarLen(quint32 value);
QByteArray midiTrack(const QByteArray& events); // adds "MTrk" and length
QByteArray midiHeader(int format, int tracks, int division);

} // namespace gbtest
