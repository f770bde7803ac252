// Writing audio CD images for the CD device and player tests.
#include "support/cd_image.h"

#include <sndfile.h>

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <numbers>
#include <vector>

namespace gbtest {

namespace {

// One channel of the pieces at `sampleRate`, as 16-bit samples.
std::vector<qint16> toneSamples(const TonePieces& pieces, int sampleRate) {
    // The pieces are laid end to end as one mono stream; the index i restarts at zero for each
    // piece, so every tone starts at phase zero and track 0 contributes only zero samples.
    std::vector<qint16> samples;
    for (const auto& [track, frames] : pieces) {
        // Radians per sample: track 1 at 44100 Hz gives 2π·300/44100, about 0.0427.
        const double step = 2 * std::numbers::pi * cdTrackTone(track) / sampleRate;
        for (qint64 i = 0; i < frames; ++i)
            samples.push_back(track == 0 ? qint16(0)
                                         : qint16(std::lround(12000 * std::sin(step * double(i)))));
    }
    return samples;
}

} // namespace

// Track 0 yields 0 Hz, which toneSamples turns into silence anyway.
double cdTrackTone(int track) {
    return 300.0 * track;
}

QByteArray cdRawAudio(const TonePieces& pieces, bool bigEndian) {
    const std::vector<qint16> samples = toneSamples(pieces, 44100);
    // Each mono sample is written twice, to left and right, at 2 bytes each, so every byte of the
    // uninitialized buffer is overwritten.
    QByteArray bytes(qsizetype(samples.size()) * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    for (size_t i = 0; i < samples.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            // Sample i, channel c lands at byte i*4 + c*2; sample 3's right channel is at byte 14.
            uchar* at = out + i * 4 + size_t(c) * 2;
            if (bigEndian)
                qToBigEndian(samples[i], at);
            else
                qToLittleEndian(samples[i], at);
        }
    }
    return bytes;
}

bool writeCdWave(const std::filesystem::path& path, const TonePieces& pieces, int sampleRate,
                 int channels, int subtype) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const std::vector<qint16> samples = toneSamples(pieces, sampleRate);
    std::vector<qint16> frames;
    for (const qint16 s : samples)
        for (int c = 0; c < channels; ++c)
            frames.push_back(s);
    // The frame count is samples.size(), and each frame holds `channels` copies of one sample,
    // which is the layout of the vector built just above.
    const sf_count_t written = sf_writef_short(f, frames.data(), sf_count_t(samples.size()));
    // The result is true only when the close succeeded and every frame was written.
    return sf_close(f) == 0 && written == sf_count_t(samples.size());
}

CdImage writeCdImage(const std::filesystem::path& folder, const QString& name,
                     const QList<int>& trackSeconds) {
    CdImage image;
    image.cue = folder / (name + QStringLiteral(".cue")).toStdString();
    image.bin = folder / (name + QStringLiteral(".bin")).toStdString();
    // The FILE line names the .bin without a folder, so it resolves next to the .cue.
    QByteArray cue = "FILE \"" + (name + QStringLiteral(".bin")).toUtf8() + "\" BINARY\r\n";
    TonePieces pieces;
    qint64 sector = 0;
    for (int t = 0; t < trackSeconds.size(); ++t) {
        const int track = t + 1;
        // Sectors run at 75 per second, so sector 4575 gives 01:01:00 as the INDEX time.
        const qint64 minutes = sector / (75 * 60), seconds = sector / 75 % 60, frames = sector % 75;
        cue += QStringLiteral("  TRACK %1 AUDIO\r\n    INDEX 01 %2:%3:%4\r\n")
                   .arg(track, 2, 10, QLatin1Char('0'))
                   .arg(minutes, 2, 10, QLatin1Char('0'))
                   .arg(seconds, 2, 10, QLatin1Char('0'))
                   .arg(frames, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        // Starts are always whole seconds, so the millisecond value is exact: 4575*1000/75 =
        // 61000.
        image.trackStartMs << sector * 1000 / 75;
        // 44100 frames per second equals 75 sectors of 588 stereo frames, so the audio and the cue
        // timings agree.
        pieces << qMakePair(track, qint64(trackSeconds[t]) * 44100);
        sector += qint64(trackSeconds[t]) * 75;
    }
    image.lengthMs = sector * 1000 / 75;
    QFile c(QString::fromStdString(image.cue.string()));
    // Open failures are ignored, and the image paths are returned either way.
    if (c.open(QIODevice::WriteOnly))
        c.write(cue);
    QFile b(QString::fromStdString(image.bin.string()));
    if (b.open(QIODevice::WriteOnly))
        b.write(cdRawAudio(pieces));
    return image;
}

// Only the left channel is read, at even indexes. For a 300 Hz tone over 44100 frames there are
// about 300 rising crossings, giving 300. A count of zero returns 0.
double measureTone(const float* frames, qint64 count, int sampleRate) {
    int rising = 0;
    for (qint64 i = 1; i < count; ++i)
        if (frames[2 * (i - 1)] < 0 && frames[2 * i] >= 0)
            ++rising;
    return count > 0 ? double(rising) * sampleRate / double(count) : 0.0;
}

} // namespace gbtest
