// Decoding speed of the project's BMP decoder against Qt's BMP reader and a
// plain read of the file, on a 4000 x 3000 24-bit BMP and a noisy RLE8 BMP
// of the same size that this program writes first.
#include "platform/pictures/picture_loader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <time.h>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRuns = 9;

void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

QByteArray fileAndInfoHeader(int bpp, quint32 compression, quint32 colours, quint32 bitsSize) {
    QByteArray h = "BM";
    const quint32 offBits = 14 + 40 + colours * 4;
    put32(h, offBits + bitsSize);
    put32(h, 0);
    put32(h, offBits);
    put32(h, 40);
    put32(h, kWidth);
    put32(h, kHeight);
    put16(h, 1);
    put16(h, quint16(bpp));
    put32(h, compression);
    put32(h, bitsSize);
    put32(h, 2835);
    put32(h, 2835);
    put32(h, colours);
    put32(h, 0);
    return h;
}

QByteArray make24() {
    const int stride = (kWidth * 3 + 3) & ~3;
    QByteArray bits(stride * kHeight, '\0');
    std::mt19937 rng(1);
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = reinterpret_cast<uchar*>(bits.data()) + y * stride;
        for (int x = 0; x < kWidth; ++x) {
            row[3 * x] = uchar(x * 255 / kWidth);
            row[3 * x + 1] = uchar(y * 255 / kHeight);
            row[3 * x + 2] = uchar(rng() & 0xFF);
        }
    }
    return fileAndInfoHeader(24, 0, 0, quint32(bits.size())) + bits;
}

// Noisy RLE8: short runs of random colours mixed with absolute runs of random
// bytes, as a scanned or dithered picture gives.
QByteArray makeRle8() {
    std::mt19937 rng(2);
    QByteArray bits;
    for (int y = 0; y < kHeight; ++y) {
        int x = 0;
        while (x < kWidth) {
            const int left = kWidth - x;
            if (rng() % 2 == 0 || left < 3) {
                const int n = std::min<int>(left, 1 + int(rng() % 12));
                bits.append(char(n));
                bits.append(char(rng() & 0xFF));
                x += n;
            } else {
                const int n = std::min<int>(left, 3 + int(rng() % 30));
                bits.append('\0');
                bits.append(char(n));
                for (int i = 0; i < n; ++i)
                    bits.append(char(rng() & 0xFF));
                if (n & 1)
                    bits.append('\0');
                x += n;
            }
        }
        bits.append('\0');
        bits.append('\0');
    }
    bits.append('\0');
    bits.append('\1');
    QByteArray palette;
    for (int i = 0; i < 256; ++i) {
        palette.append(char(i));
        palette.append(char(255 - i));
        palette.append(char(i * 7));
        palette.append('\0');
    }
    return fileAndInfoHeader(8, 1, 256, quint32(bits.size())) + palette + bits;
}

// Processor time of this thread (user and system, page faults included), so
// the figures hold on a machine shared with other work.
double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double medianMs(const std::function<bool()>& run) {
    std::vector<double> times;
    run(); // warm the page cache and the allocator
    for (int i = 0; i < kRuns; ++i) {
        const double start = threadMs();
        if (!run()) {
            std::fprintf(stderr, "run failed\n");
            return -1;
        }
        times.push_back(threadMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void report(const char* name, double ours, const char* refName, double ref) {
    std::printf("figure %s: %.2f ms | %s: %.2f ms | ratio %.2f\n", name, ours, refName, ref,
                ours / ref);
}

void benchFile(const QString& path, const char* tag) {
    const double plain = medianMs([&] { return !readAll(path).isEmpty(); });
    const double ours = medianMs([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const auto pic = gb::readPicture(file);
        return pic.ok() && (*pic)->pixelSize() == QSize(kWidth, kHeight);
    });
    const double qt = medianMs([&] {
        QImageReader reader(path, "bmp");
        return !reader.read().isNull();
    });
    report(qPrintable(QStringLiteral("%1_read_and_decode").arg(tag)), ours, "plain_read", plain);
    report(qPrintable(QStringLiteral("%1_read_and_decode_vs_qt").arg(tag)), ours, "qt_bmp_reader",
           qt);
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Every large buffer comes fresh from the system, as when a picture is
    // opened in a running program. Left to itself glibc raises this
    // threshold after the first free and then hands the benchmark loop the
    // same warm 11 MB block every run, but never a block over 32 MB: the two
    // plain reads would be measured on different terms.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt's reader refuses pictures over its allocation limit (256 MB by default); these are 48 MB.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString rgb24 = dir.filePath("rgb24.bmp");
    const QString rle8 = dir.filePath("rle8.bmp");
    for (const auto& [path, bytes] : {std::pair{rgb24, make24()}, std::pair{rle8, makeRle8()}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("# 4000 x 3000 pictures: 24-bit %lld bytes, noisy RLE8 %lld bytes; median "
                "processor time of %d runs\n",
                QFile(rgb24).size(), QFile(rle8).size(), kRuns);
    benchFile(rgb24, "bmp24");
    benchFile(rle8, "rle8");
    return 0;
}
