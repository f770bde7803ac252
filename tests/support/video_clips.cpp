// Making test clips for the video tests.
#include "support/video_clips.h"

#include "platform/drives.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <cstdlib>

namespace gbtest {

namespace {

// The bands are x 0–63, 64–119 and 120–175, widths 64, 56 and 56. Each width fits in the one count
// byte of an RLE8 run.
constexpr int kBandEdges[4] = {0, 64, 120, kClipWidth};

// It returns the first band whose upper edge lies beyond x. An x of 176 or more falls through to
// band 2.
int bandAt(int x) {
    for (int b = 0; b < 3; ++b)
        if (x < kBandEdges[b + 1])
            return b;
    return 2;
}

// The raw rgb24 input for ffmpeg is built here. With frames = 5, frames 0–1 show pattern 0 and
// frames 2–4 show pattern 1. The bands are vertical, so one row is built per frame and repeated
// for every row.
QByteArray rgbFrames(int frames) {
    QByteArray data;
    data.reserve(frames * kClipWidth * kClipHeight * 3);
    for (int f = 0; f < frames; ++f) {
        const int pattern = f < frames / 2 ? 0 : 1;
        QByteArray row;
        for (int x = 0; x < kClipWidth; ++x) {
            const QColor c = bandColour(pattern, bandAt(x));
            row.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
        }
        for (int y = 0; y < kClipHeight; ++y)
            data.append(row);
    }
    return data;
}

// Little-endian writers for the AVI file.
void put32(QByteArray& b, quint32 v) {
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}
void put16(QByteArray& b, quint16 v) {
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
// The size field counts the body without the pad byte. An odd body gets a zero byte, so the next
// chunk starts on an even offset.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray c(id, 4);
    put32(c, quint32(body.size()));
    c.append(body);
    if (body.size() % 2)
        c.append('\0');
    return c;
}
// The LIST size includes the 4-byte list type, because the type is part of the body passed to
// chunk.
QByteArray list(const char* type, const QByteArray& body) {
    return chunk("LIST", QByteArray(type, 4) + body);
}

} // namespace

QColor bandColour(int pattern, int band, bool msRle) {
    static const QColor plain[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    // Colours off any fixed palette grid: only the clip's own palette can
    // give them.
    static const QColor rle[3] = {QColor(200, 40, 120), QColor(30, 180, 90), QColor(60, 90, 220)};
    // This rotation moves the colours one band right for pattern 1. Band 1 gets index 0, and band
    // 0 gets (0 + 3 − 1) % 3 = 2. writeMsRleAvi uses the same formula for its palette indices.
    const int index = (band + 3 - pattern) % 3;
    return msRle ? rle[index] : plain[index];
}

QList<ClipCodec> periodCodecs() {
    return {
        {"cinepak", "avi", {"-c:v", "cinepak"}, false, 48},
        {"msvideo1 + ms adpcm", "avi", {"-c:v", "msvideo1"}, true, 16},
        {"mjpeg", "avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"}, false, 40},
        {"raw 8-bit palette", "avi", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}, false, 8},
        {"quicktime rle", "mov", {"-c:v", "qtrle"}, false, 4},
        {"smc", "mov", {"-c:v", "smc", "-pix_fmt", "pal8"}, false, 24},
        {"rpza", "mov", {"-c:v", "rpza"}, false, 16},
    };
}

QString makeClip(const QString& dir, const ClipCodec& codec, int frames, int fps, QString* error) {
    QString base = codec.name;
    // Every run of characters other than lower-case letters and digits becomes one underscore. For
    // example, "msvideo1 + ms adpcm" becomes "msvideo1_ms_adpcm".
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    // The raw frames are named only by frame count and reused when present, so all codecs in one
    // folder encode the same input.
    const QString rawPath = dir + QStringLiteral("/frames_%1.rgb").arg(frames);
    if (!QFile::exists(rawPath)) {
        QFile raw(rawPath);
        if (!raw.open(QIODevice::WriteOnly) || raw.write(rgbFrames(frames)) < 0) {
            *error = QStringLiteral("cannot write %1").arg(rawPath);
            return {};
        }
    }
    const QString out = dir + QStringLiteral("/%1_%2.%3").arg(base).arg(frames).arg(codec.extension);
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                     "-f", "rawvideo", "-pix_fmt", "rgb24",
                     "-s", QStringLiteral("%1x%2").arg(kClipWidth).arg(kClipHeight),
                     "-r", QString::number(fps), "-i", rawPath};
    // The tone runs frames / fps seconds, to match the video. For example, 20 frames at 10 fps
    // give 2 s.
    if (codec.withSound)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1")
                    .arg(double(frames) / fps);
    // Encoder arguments come after all inputs, so ffmpeg applies them to the output file.
    args << codec.encoderArgs;
    if (codec.withSound)
        args << "-c:a" << "adpcm_ms" << "-ac" << "1";
    else
        args << "-an";
    args << out;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // The run counts as failed if it does not finish within 60 s, crashes, or exits non-zero.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg failed for %1: %2 %3")
                     .arg(codec.name, ffmpeg.errorString(),
                          QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
        return {};
    }
    return out;
}

QString writeMsRleAvi(const QString& dir, const QString& name, int frames, int fps) {
    const int w = kClipWidth, h = kClipHeight;
    // Frames: each row is three runs (one per band), then end of line;
    // the frame ends with end of bitmap.
    QList<QByteArray> coded;
    // Each frame is coded as RLE8 encoded runs, each a (count, palette index) pair. The index uses
    // bandColour's rotation, so palette entry i must hold pattern 0's colour for band i.
    for (int f = 0; f < frames; ++f) {
        const int pattern = f < frames / 2 ? 0 : 1;
        QByteArray data;
        for (int y = 0; y < h; ++y) {
            for (int b = 0; b < 3; ++b) {
                data.append(char(kBandEdges[b + 1] - kBandEdges[b]));
                data.append(char((b + 3 - pattern) % 3)); // palette index
            }
            data.append('\0').append('\0');
        }
        data.append('\0').append('\1');
        coded << data;
    }
    // These are the main AVI header fields in order. Microseconds per frame is 100000 at 10 fps.
    // Then come max bytes per second, padding, flags, total frames, initial frames, one stream,
    // suggested buffer, width, height and four reserved words.
    QByteArray avih;
    put32(avih, quint32(1000000 / fps));
    put32(avih, 0);
    put32(avih, 0);
    put32(avih, 0x10); // has an index
    put32(avih, quint32(frames));
    put32(avih, 0);
    put32(avih, 1);
    put32(avih, quint32(w * h));
    put32(avih, quint32(w));
    put32(avih, quint32(h));
    for (int i = 0; i < 4; ++i)
        put32(avih, 0);

    // This is the stream header for a video stream with handler mrle. The rate divided by the
    // scale gives fps. The quality field 0xffffffff asks for the default quality, and the frame
    // rectangle ends at (w, h).
    QByteArray strh("vidsmrle", 8);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    put32(strh, 0);
    put32(strh, 1);                 // scale
    put32(strh, quint32(fps));      // rate
    put32(strh, 0);
    put32(strh, quint32(frames));   // length
    put32(strh, quint32(w * h));
    put32(strh, 0xffffffffu);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    put16(strh, quint16(w));
    put16(strh, quint16(h));

    // This is a 40-byte BITMAPINFOHEADER with 1 plane, 8 bits per pixel and compression 1. It has
    // 256 colours used. The positive height makes the bitmap bottom-up, which changes nothing here
    // because every row is the same.
    QByteArray strf;
    put32(strf, 40);
    put32(strf, quint32(w));
    put32(strf, quint32(h));
    put16(strf, 1);
    put16(strf, 8);
    put32(strf, 1); // BI_RLE8
    put32(strf, quint32(w * h));
    put32(strf, 2835);
    put32(strf, 2835);
    put32(strf, 256);
    put32(strf, 0);
    // Palette entries are stored blue, green, red, then zero. Only indices 0–2 are used by the
    // frames.
    for (int i = 0; i < 256; ++i) {
        const QColor c = i < 3 ? bandColour(0, i, true) : QColor(Qt::black);
        strf.append(char(c.blue())).append(char(c.green())).append(char(c.red())).append('\0');
    }

    const QByteArray hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi("movi", 4);
    QByteArray idx1;
    // Each idx1 offset is counted from the "movi" type word, since movi.size() is read before the
    // chunk is appended. The first frame's offset is therefore 4. The size recorded excludes any
    // pad byte.
    for (const QByteArray& data : coded) {
        idx1.append("00dc", 4);
        put32(idx1, 0x10); // key frame
        put32(idx1, quint32(movi.size()));
        put32(idx1, quint32(data.size()));
        movi.append(chunk("00dc", data));
    }
    // The file is laid out as RIFF "AVI ", then hdrl, then LIST movi, then idx1.
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + chunk("LIST", movi) + chunk("idx1", idx1);
    const QString out = dir + QLatin1Char('/') + name;
    QFile file(out);
    // A write failure gives an empty string with no reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(chunk("RIFF", body)) < 0)
        return {};
    return out;
}

bool usePrefix(const QString& prefixDir) {
    qputenv("GLIMMERBOX_PREFIX", prefixDir.toLocal8Bit());
    // The result is whether the drive map reported success after being asked to create its links
    // under the new prefix.
    return gb::DriveMap::system().ensureCreated().ok();
}

QString windowsPathOf(const QString& hostPath) {
    const auto win = gb::DriveMap::system().toWindows(hostPath.toStdString());
    // A host path the drive map cannot name gives an empty string.
    return win ? *win : QString();
}

bool showsPattern(const QImage& image, int pattern, int tolerance, bool msRle, QString* why) {
    const int y = image.height() / 2;
    for (int b = 0; b < 3; ++b) {
        // The sample x is scaled from clip width to image width. For a 352-pixel-wide image, band
        // 1 is read at 92 × 352 / 176 = 184.
        const int x = kBandSampleX[b] * image.width() / kClipWidth;
        const QColor got = image.pixelColor(x, y);
        const QColor want = bandColour(pattern, b, msRle);
        // Only the first band that differs is reported.
        if (std::abs(got.red() - want.red()) > tolerance ||
            std::abs(got.green() - want.green()) > tolerance ||
            std::abs(got.blue() - want.blue()) > tolerance) {
            *why = QStringLiteral("band %1 at (%2,%3): got rgb(%4,%5,%6), want rgb(%7,%8,%9)")
                       .arg(b).arg(x).arg(y)
                       .arg(got.red()).arg(got.green()).arg(got.blue())
                       .arg(want.red()).arg(want.green()).arg(want.blue());
            return false;
        }
    }
    return true;
}

// `why` is filled in whatever the result. With elapsed 1000 ms, any advance from 600 to 1150 ms
// passes.
bool keepsRealTime(qint64 advancedMs, qint64 elapsedMs, QString* why) {
    *why = QStringLiteral("advanced %1 ms in %2 ms").arg(advancedMs).arg(elapsedMs);
    // The position moves a frame at a time and a shown frame's time may run
    // up to one frame (100 ms in the 10-frame-a-second test clips) ahead of
    // the wall clock.
    return advancedMs <= elapsedMs + 150 && advancedMs >= elapsedMs - 400;
}

} // namespace gbtest
