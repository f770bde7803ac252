// Sound files made by the tests.
#include "support/media_fixtures.h"

#include "platform/drives.h"

#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace gbtest {

MediaFolder::MediaFolder() {
    if (dir_.isValid()) {
        // The prefix variable is set for the whole process before the drive map is created, so the
        // map and its drives live inside the temporary folder.
        qputenv("GLIMMERBOX_PREFIX", QFile::encodeName(dir_.filePath(QStringLiteral("prefix"))));
        gb::DriveMap::system().ensureCreated();
        QDir(dir_.path()).mkpath(QStringLiteral("media"));
    }
}

QString MediaFolder::hostPath(const QString& name) const { return dir_.filePath(QStringLiteral("media/") + name); }

QString MediaFolder::windowsPath(const QString& name) const {
    // The host path goes through the drive map, and an empty string comes back when it has no
    // Windows form.
    const auto w = gb::DriveMap::system().toWindows(QFile::encodeName(hostPath(name)).toStdString());
    return w ? *w : QString();
}

// A failed open is not reported, and the Windows path is returned all the same.
QString MediaFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(hostPath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return windowsPath(name);
}

bool writeWave(const QString& hostPath, int subtype, int sampleRate, int channels, qint64 frames) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(QFile::encodeName(hostPath).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    // One block holds 1024 interleaved frames, with every channel given the same value.
    std::vector<float> block(size_t(1024 * channels));
    qint64 done = 0;
    while (done < frames) {
        // Only the last block is short: 2500 frames are written as 1024, 1024 and 452.
        const qint64 n = std::min<qint64>(1024, frames - done);
        for (qint64 i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] =
                    float(0.4 * std::sin(2 * M_PI * 440.0 * double(done + i) / sampleRate));
        sf_writef_float(f, block.data(), n);
        done += n;
    }
    // Only the close result decides success, since the write counts are not checked.
    return sf_close(f) == 0;
}

namespace {
QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray be32(quint32 v) {
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray be16(quint16 v) {
    QByteArray b(2, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}
QByteArray tempo(quint32 delta, quint32 micros) {
    // This is a set-tempo meta event with microseconds per quarter in three bytes, high byte
    // first: 500000 gives 07 A1 20.
    return midiVarLen(delta) + bytes({0xFF, 0x51, 0x03, int(micros >> 16) & 0xFF, int(micros >> 8) & 0xFF,
                                      int(micros) & 0xFF});
}
QByteArray endOfTrack(quint32 delta) { return midiVarLen(delta) + bytes({0xFF, 0x2F, 0x00}); }
QByteArray program(int channel, int prog) { return midiVarLen(0) + bytes({0xC0 | channel, prog}); }
// A note of `length` ticks after `delta`, note-off as note-on with velocity 0
// in running status.
QByteArray note(quint32 delta, int channel, int key, quint32 length) {
    // The second event has no status byte, so it reuses 0x9n by running status, and velocity 0
    // ends the note `length` ticks after it began.
    return midiVarLen(delta) + bytes({0x90 | channel, key, 100}) + midiVarLen(length) + bytes({key, 0});
}
} // namespace

QByteArray oddChunkWave(int sampleRate, qint64 frames) {
    QByteArray data;
    for (qint64 i = 0; i < frames; ++i)
        data.append(char(128 + int(60 * std::sin(2 * M_PI * 440.0 * double(i) / sampleRate))));
    // The fmt fields are PCM tag 1, one channel, the rate, a byte rate equal to the rate, block
    // align 1 and 8 bits.
    QByteArray fmt = le16(1) + le16(1) + le32(quint32(sampleRate)) + le32(quint32(sampleRate)) + le16(1) + le16(8);
    QByteArray body = QByteArray("WAVE") + "fmt " + le32(quint32(fmt.size())) + fmt + "data" +
                      le32(quint32(data.size())) + data;
    // RIFF chunks are padded to an even length, and the pad byte is not counted in the chunk size;
    // an odd frame count exercises this.
    if (data.size() & 1)
        body.append('\0');
    const QByteArray info = QByteArray("INFOISFT") + le32(5) + "test" + '\0'; // odd: 4 + 8 + 5 = 17
    body += QByteArray("LIST") + le32(quint32(info.size())) + info;
    if (info.size() & 1)
        body.append('\0');
    // The RIFF size covers everything after the size field, pad bytes included.
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// Seven bits go in each byte, most significant first, with 0x80 set on all but the last: 480
// becomes 83 60, and 0 becomes a single 00.
QByteArray midiVarLen(quint32 value) {
    QByteArray out;
    out.prepend(char(value & 0x7F));
    while ((value >>= 7))
        out.prepend(char(0x80 | (value & 0x7F)));
    return out;
}

QByteArray midiTrack(const QByteArray& events) { return QByteArray("MTrk") + be32(quint32(events.size())) + events; }

QByteArray midiHeader(int format, int tracks, int division) {
    // The header chunk length is always 6.
    return QByteArray("MThd") + be32(6) + be16(quint16(format)) + be16(quint16(tracks)) + be16(quint16(division));
}

QByteArray midiFormat0() {
    // Ticks: 0..960 at 500000 us (1 s), 960..1920 at 250000 (0.5 s),
    // 1920..2160 at 1000000 (0.5 s).
    QByteArray e = tempo(0, 500000) + program(0, 0);
    e += note(0, 0, 60, 480) + note(0, 0, 64, 480); // ticks 0..960
    e += tempo(0, 250000);
    e += note(0, 0, 67, 480) + note(0, 0, 72, 480); // 960..1920
    e += tempo(0, 1000000);
    e += note(0, 0, 60, 200); // 1920..2120
    e += endOfTrack(40);      // 2160
    // With 480 ticks per quarter, the track lasts 1 + 0.5 + 0.5 = 2 seconds.
    return midiHeader(0, 1, 480) + midiTrack(e);
}

QByteArray midiFormat1() {
    // 96 ticks per quarter: 0..192 at 600000 us (1.2 s), 192..384 at 400000
    // (0.8 s), 384..480 at 800000 (0.8 s).
    const QByteArray t0 = tempo(0, 600000) + tempo(192, 400000) + tempo(192, 800000) + endOfTrack(0);
    // Three back-to-back quarters end at tick 288, so track 2 sets the song length.
    const QByteArray t1 = program(0, 0) + note(0, 0, 60, 96) + note(0, 0, 62, 96) + note(0, 0, 64, 96) + endOfTrack(0);
    const QByteArray t2 = program(1, 40) + note(48, 1, 72, 96) + note(96, 1, 76, 96) + note(48, 1, 79, 96) +
                          endOfTrack(0); // ends at 48+96+96+96+48+96 = 480
    return midiHeader(1, 3, 96) + midiTrack(t0) + midiTrack(t1) + midiTrack(t2);
}

QByteArray wrapRmid(const QByteArray& smf) {
    QByteArray body = QByteArray("RMID");
    body += QByteArray("DISP") + le32(5) + le32(1) + 'x' + '\0'; // odd-sized chunk and its pad byte
    body += QByteArray("data") + le32(quint32(smf.size())) + smf;
    // The data chunk gets a pad byte when the embedded file has an odd size.
    if (smf.size() & 1)
        body.append('\0');
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

} // namespace gbtest
