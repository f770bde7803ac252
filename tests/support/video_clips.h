// Test clips for the video device and player: short AVI and MOV files in
// period codecs, made with the ffmpeg tool or written byte by byte.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace gbtest {

// Every clip shows three vertical bands. The first half of the frames shows
// pattern 0, the second half pattern 1 (the colours moved one band right),
// so a frame tells which half of the clip it comes from.
constexpr int kClipWidth = 176;
constexpr int kClipHeight = 144;
// Points in the middle of each band, away from codec block edges.
constexpr int kBandSampleX[3] = {32, 92, 148};

// Band colour for clips made by ffmpeg and for the hand-written MS RLE clip.
QColor bandColour(int pattern, int band, bool msRle = false);

// A codec for ffmpeg: name for test tables, file extension, encoder
// arguments, whether MS ADPCM sound is added, and the colour tolerance per
// channel of the codec.
struct ClipCodec {
    QString name;
    QString extension;
    QStringList encoderArgs;
    bool withSound = false;
    int tolerance = 0;
};
QList<ClipCodec> periodCodecs();

// Makes a clip of `frames` frames at `fps` in `dir`; returns its host path,
// or an empty string with the reason in `error`.
QString makeClip(const QString& dir, const ClipCodec& codec, int frames, int fps, QString* error);

// Writes an 8-bit MS RLE AVI by hand (no encoder for it exists in ffmpeg).
QString writeMsRleAvi(const QString& dir, const QString& name, int frames, int fps);

// Points GLIMMERBOX_PREFIX at `prefixDir` and creates the drive links, so
// every host file has a Windows path on drive Z:.
bool usePrefix(const QString& prefixDir);
QString windowsPathOf(const QString& hostPath);

// Whether `image` shows `pattern` at the band sample points (vertical
// middle), each channel within `tolerance`; `why` describes a mismatch.
bool showsPattern(const QImage& image, int pattern, int tolerance, bool msRle, QString* why);

// Whether a clip advanced `advancedMs` while `elapsedMs` passed on the wall
// clock, as real-time playback does: never ahead of the clock, and behind
// it by no more than the start of playback takes; `why` tells the numbers.
bool keepsRealTime(qint64 advancedMs, qint64 elapsedMs, QString* why);

} // namespace gbtest
