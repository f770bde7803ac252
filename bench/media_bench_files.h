// Media files for the media benchmarks, made on the spot: a wave file
// through libsndfile and a MIDI song from bytes, in a temporary drive prefix.
#pragma once

#include "platform/drives.h"

#include <sndfile.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

namespace gbbench {

QByteArray bytes(std::initializer_list<int> list);

class MediaFiles {
public:
    MediaFiles() {
        qputenv("GLIMMERBOX_PREFIX", QFile::encodeName(dir_.filePath(QStringLiteral("prefix"))));
        gb::DriveMap::system().ensureCreated();
    }

    // A 16-bit stereo 44.1 kHz wave file of `seconds`; its Windows path.
    QString wave(const QString& name, int seconds) const {
        const QString host = dir_.filePath(name);
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(QFile::encodeName(host).constData(), SFM_WRITE, &info);
        std::vector<float> block(2 * 4410);
        for (int i = 0; i < seconds * 10; ++i) {
            for (size_t s = 0; s < block.size(); ++s)
                block[s] = float(0.3 * std::sin(double(s) * 0.0627));
            sf_writef_float(f, block.data(), 4410);
        }
        sf_close(f);
        return windows(host);
    }

    // A format 1 song: a tempo track with a change every beat and a melody
    // track of `notes` quarter notes; its Windows path.
    QString midi(const QString& name, int notes) const {
        auto vl = [](quint32 v) {
            QByteArray out;
            out.prepend(char(v & 0x7F));
            while ((v >>= 7))
                out.prepend(char(0x80 | (v & 0x7F)));
            return out;
        };
        auto be32 = [](quint32 v) {
            return bytes({int(v >> 24) & 0xFF, int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF});
        };
        QByteArray tempo, melody;
        for (int i = 0; i < notes; ++i) {
            const quint32 micros = 400000 + quint32(i % 5) * 50000;
            tempo += vl(i == 0 ? 0 : 480) + QByteArray("\xff\x51\x03", 3) +
                     bytes({int(micros >> 16) & 0xFF, int(micros >> 8) & 0xFF, int(micros) & 0xFF});
            const int key = 48 + (i * 7) % 36;
            melody += vl(0) + bytes({0x90, key, 100}) + vl(480) + bytes({key, 0});
        }
        tempo += vl(0) + QByteArray("\xff\x2f\x00", 3);
        melody += vl(0) + QByteArray("\xff\x2f\x00", 3);
        QByteArray smf = QByteArray("MThd", 4) + be32(6) + QByteArray("\0\1\0\2\1\xe0", 6);
        smf += QByteArray("MTrk") + be32(quint32(tempo.size())) + tempo;
        smf += QByteArray("MTrk") + be32(quint32(melody.size())) + melody;
        const QString host = dir_.filePath(name);
        QFile f(host);
        f.open(QIODevice::WriteOnly);
        f.write(smf);
        return windows(host);
    }

private:
    QString windows(const QString& host) const {
        const auto w = gb::DriveMap::system().toWindows(QFile::encodeName(host).toStdString());
        return w ? *w : QString();
    }
    QTemporaryDir dir_;
};

inline QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace gbbench
