// BMP files read from disk: pixel bits go from the file into the picture in
// pieces, and noisy RLE8 pictures stay 8-bit colour indices. Each picture is
// checked against pixels known independently (the encoder's own) and against
// the same bytes decoded from memory.
#include "dib_fixtures.h"
#include "platform/pictures/byte_source.h"
#include "platform/pictures/dib.h"
#include "platform/pictures/picture_loader.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QProcess>
#include <QtTest>

#include <random>

using namespace fixtures;

namespace {

// A 256-colour table where every entry is a different colour.
QByteArray fullPalette() {
    QByteArray p;
    for (int i = 0; i < 256; ++i) {
        p.append(char(i));
        p.append(char(255 - i));
        p.append(char((i * 37) & 0xFF));
        p.append('\0');
    }
    return p;
}

QRgb paletteColour(int index) {
    return qRgb((index * 37) & 0xFF, 255 - index, index);
}

// A noisy RLE8 picture and the colour index of every pixel (top row first):
// encoded and absolute runs of random lengths up to `longestRun`, each row
// closed with an end of line, the last with an end of bitmap.
struct NoisyRle8 {
    QByteArray file;
    std::vector<quint8> indices;
};

NoisyRle8 makeNoisyRle8(int width, int height, bool topDown, int longestRun, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<quint8> stored(std::size_t(width) * std::size_t(height)); // rows as stored
    QByteArray bits;
    for (int y = 0; y < height; ++y) {
        quint8* row = stored.data() + std::size_t(y) * std::size_t(width);
        int x = 0;
        while (x < width) {
            const int left = width - x;
            const int n = std::min(left, 1 + int(rng() % unsigned(longestRun)));
            if (rng() % 2 == 0 || n < 3) {
                const quint8 index = quint8(rng());
                bits.append(char(n));
                bits.append(char(index));
                std::fill(row + x, row + x + n, index);
            } else {
                bits.append('\0');
                bits.append(char(n));
                for (int i = 0; i < n; ++i) {
                    row[x + i] = quint8(rng());
                    bits.append(char(row[x + i]));
                }
                if (n & 1)
                    bits.append('\0');
            }
            x += n;
        }
        bits.append('\0');
        bits.append(y == height - 1 ? '\1' : '\0');
    }
    NoisyRle8 out;
    out.file = bmpFile(infoHeader(40, width, topDown ? -height : height, 8, 1, 256) + fullPalette(),
                       bits);
    out.indices.resize(stored.size());
    for (int y = 0; y < height; ++y) {
        const int from = topDown ? y : height - 1 - y;
        std::copy_n(stored.begin() + std::ptrdiff_t(from) * width, width,
                    out.indices.begin() + std::ptrdiff_t(y) * width);
    }
    return out;
}

// Random uncompressed bits of `height` rows, each `stride` bytes long.
QByteArray randomBits(qsizetype stride, int height, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray bits(stride * height, '\0');
    for (char& c : bits)
        c = char(rng());
    return bits;
}

// RLE8 rows of one long run each, with a delta over part of the picture.
QByteArray rle8WithDelta(int width, int height) {
    QByteArray bits;
    for (int y = 0; y < height; ++y) {
        if (y == height / 2) {
            bits += bytes({0, 2, 0, 3}); // three rows up: left transparent
            y += 3;
        }
        for (int x = 0; x < width; x += 200)
            bits += bytes({std::min(200, width - x), y & 0xFF});
        bits += bytes({0, 0});
    }
    bits += bytes({0, 1});
    return bmpFile(infoHeader(40, width, height, 8, 1, 256) + fullPalette(), bits);
}

QImage argb(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class BmpFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString write(const QByteArray& bytes) {
        static int n = 0;
        const QString path = dir_.filePath(QStringLiteral("picture%1.bmp").arg(++n));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write a test picture");
        return path;
    }

    // The picture read from a file through the program's loader.
    QImage fromFile(const QByteArray& bytes) {
        QFile file(write(bytes));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const auto picture = gb::readPicture(file);
        if (!picture) {
            qWarning("%s", qPrintable(picture.reason()));
            return {};
        }
        const auto* raster = dynamic_cast<const gb::RasterPicture*>(picture->get());
        return raster ? raster->image() : QImage();
    }

private slots:
    void noisyRle8_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("topDown");
        QTest::addColumn<int>("longestRun");
        // Files over the reader's 256 KB window, so codes straddle its edge.
        QTest::newRow("odd width, bottom-up") << 997 << 300 << false << 32;
        QTest::newRow("top-down") << 640 << 480 << true << 40;
        QTest::newRow("runs up to 255") << 1201 << 260 << false << 255;
        QTest::newRow("narrower than one block") << 7 << 40 << false << 7;
        QTest::newRow("one pixel") << 1 << 1 << false << 1;
    }
    // Every pixel lands where the encoder put it, whether the file is read
    // from disk in pieces or decoded from memory, and the picture keeps its
    // colour indices.
    void noisyRle8() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, topDown);
        QFETCH(int, longestRun);
        const NoisyRle8 rle = makeNoisyRle8(width, height, topDown, longestRun, unsigned(width));
        const auto memory = gb::decodeBmpFile(span(rle.file));
        QVERIFY2(memory.ok(), qPrintable(memory.reason()));
        const QImage file = fromFile(rle.file);
        for (const QImage& image : {*memory, file}) {
            QCOMPARE(image.format(), QImage::Format_Indexed8);
            QCOMPARE(image.size(), QSize(width, height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int index = rle.indices[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    if (image.pixel(x, y) != paletteColour(index))
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                             .arg(x)
                                             .arg(y)
                                             .arg(image.pixel(x, y), 0, 16)
                                             .arg(paletteColour(index), 0, 16)));
                }
        }
    }

    void fileMatchesMemory_data() {
        QTest::addColumn<QByteArray>("bmp");
        QTest::addColumn<bool>("opaque");
        const int w = 301;
        const qsizetype stride24 = ((w * 24 + 31) / 32) * 4;
        const QByteArray bits24 = randomBits(stride24, 300, 1);
        QTest::newRow("24-bit over several reads")
            << bmpFile(infoHeader(40, w, 300, 24), bits24) << true;
        QTest::newRow("24-bit top-down") << bmpFile(infoHeader(40, w, -300, 24), bits24) << true;
        QTest::newRow("24-bit cut off in a row")
            << bmpFile(infoHeader(40, w, 300, 24), bits24.left(stride24 * 250 + 100)) << false;
        QTest::newRow("8-bit uncompressed")
            << bmpFile(infoHeader(40, 700, 500, 8, 0, 256) + fullPalette(), randomBits(700, 500, 2))
            << true;
        QTest::newRow("4-bit, odd width, over several reads")
            << bmpFile(infoHeader(40, 1001, 700, 4, 0, 16) + fullPalette().left(64),
                       randomBits(504, 700, 6))
            << true;
        QTest::newRow("1-bit, top-down, over several reads")
            << bmpFile(infoHeader(40, 3001, -800, 1, 0, 2) + fullPalette().left(8),
                       randomBits(376, 800, 7))
            << true;
        QTest::newRow("32-bit with masks")
            << bmpFile(infoHeader(56, 200, 400, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0}),
                       randomBits(800, 400, 3))
            << true;
        QTest::newRow("RLE8 with a delta") << rle8WithDelta(900, 400) << false;
        const NoisyRle8 noisy = makeNoisyRle8(800, 400, false, 30, 4);
        QTest::newRow("RLE8 cut off") << noisy.file.left(noisy.file.size() * 2 / 3) << false;
        QTest::newRow("bits offset past the colour table")
            << bmpFile(infoHeader(40, w, 300, 24), bits24, 5000) << true;
    }
    // A file read in pieces shows exactly what the same bytes show from
    // memory, short data and deltas included.
    void fileMatchesMemory() {
        QFETCH(QByteArray, bmp);
        QFETCH(bool, opaque);
        const auto memory = gb::decodeBmpFile(span(bmp));
        QVERIFY2(memory.ok(), qPrintable(memory.reason()));
        const QImage file = fromFile(bmp);
        QVERIFY(!file.isNull());
        QCOMPARE(file.hasAlphaChannel(), !opaque);
        QCOMPARE(argb(file), argb(*memory));
        // Complete pictures of a colour table keep one byte a pixel.
        const int bits = QByteArrayView(bmp).sliced(28, 2).at(0);
        if (opaque && bits <= 8)
            QCOMPARE(file.format(), QImage::Format_Indexed8);
    }

    // A file that shrinks while it is read is refused with a reason, never
    // shown with rows of whatever the memory held.
    void fileShrinksWhileRead() {
        const QByteArray bmp =
            bmpFile(infoHeader(40, 400, 400, 24), randomBits(1200, 400, 5)); // 480 KB
        QFile file(write(bmp));
        QVERIFY(file.open(QIODevice::ReadOnly));
        gb::FileSource source(file, 0, quint64(file.size()));
        QVERIFY(QFile::resize(file.fileName(), 300 * 1024));
        const auto image = gb::decodeBmpFile(source);
        QVERIFY(!image.ok());
        QVERIFY2(image.reason().contains(QStringLiteral("shorter")), qPrintable(image.reason()));
    }

    // The picture tool refuses devices and pipes at once with the reason and
    // exit code 1: /dev/zero never ends, and a pipe would wait for a writer.
    void toolRefusesSpecialFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("device") << "a device";
        QTest::newRow("pipe") << "a pipe";
    }
    void toolRefusesSpecialFiles() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString special = dir.filePath(QStringLiteral("special.bmp"));
        QVERIFY(gbtest::makeSpecialFile(special.toStdString(), kind == QLatin1String("a pipe")
                                                                   ? gbtest::Special::Pipe
                                                                   : gbtest::Special::Device));
        QProcess tool;
        tool.start(QStringLiteral(GB_BINARY_DIR "/glimmerbox-picture"),
                   {special, dir.filePath(QStringLiteral("out.png"))});
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(said.contains(kind), qPrintable(said));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.png"))));
    }
};

QTEST_MAIN(BmpFileTest)
#include "test_bmp_file.moc"
