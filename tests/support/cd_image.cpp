// Writing audio CD images for the CD device and player tests.
#include "support/cd_image.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace gbtest {

double cdTrackTone(int track) {
    return 300.0 * track;
}

CdImage writeCdImage(const std::filesystem::path& folder, const QString& name,
                     const QList<int>& trackSeconds) {
    CdImage image;
    image.cue = folder / (name + QStringLiteral(".cue")).toStdString();
    image.bin = folder / (name + QStringLiteral(".bin")).toStdString();
    QByteArray cue = "FILE \"" + (name + QStringLiteral(".bin")).toUtf8() + "\" BINARY\r\n";
    QByteArray bin;
    qint64 sector = 0;
    for (int t = 0; t < trackSeconds.size(); ++t) {
        const int track = t + 1;
        const qint64 minutes = sector / (75 * 60), seconds = sector / 75 % 60, frames = sector % 75;
        cue += QStringLiteral("  TRACK %1 AUDIO\r\n    INDEX 01 %2:%3:%4\r\n")
                   .arg(track, 2, 10, QLatin1Char('0'))
                   .arg(minutes, 2, 10, QLatin1Char('0'))
                   .arg(seconds, 2, 10, QLatin1Char('0'))
                   .arg(frames, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        image.trackStartMs << sector * 1000 / 75;
        const qint64 count = qint64(trackSeconds[t]) * 44100;
        const double step = 2 * std::numbers::pi * cdTrackTone(track) / 44100;
        const qsizetype at = bin.size();
        bin.resize(at + count * 4);
        auto* out = reinterpret_cast<uchar*>(bin.data() + at);
        for (qint64 i = 0; i < count; ++i) {
            const auto v = qint16(std::lround(12000 * std::sin(step * double(i))));
            qToLittleEndian(v, out + i * 4);
            qToLittleEndian(v, out + i * 4 + 2);
        }
        sector += qint64(trackSeconds[t]) * 75;
    }
    image.lengthMs = sector * 1000 / 75;
    QFile c(QString::fromStdString(image.cue.string()));
    if (c.open(QIODevice::WriteOnly))
        c.write(cue);
    QFile b(QString::fromStdString(image.bin.string()));
    if (b.open(QIODevice::WriteOnly))
        b.write(bin);
    return image;
}

double measureTone(const float* frames, qint64 count, int sampleRate) {
    int rising = 0;
    for (qint64 i = 1; i < count; ++i)
        if (frames[2 * (i - 1)] < 0 && frames[2 * i] >= 0)
            ++rising;
    return count > 0 ? double(rising) * sampleRate / double(count) : 0.0;
}

} // namespace gbtest
