// The DIB decoder on small made-up bitmaps: every depth and coding, headers
// of each kind, damaged and hostile headers, short data.
#include "dib_fixtures.h"
#include "platform/pictures/dib.h"

#include <QtTest>

using namespace fixtures;

namespace {

constexpr QRgb kTransparent = 0;

QRgb px(const QImage& img, int x, int y) {
    return img.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

} // namespace

class DibTest : public QObject {
    Q_OBJECT

private slots:
    void palettedDepths_data() {
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<QList<QRgb>>("expected"); // top row, left to right
        const QByteArray pal4 = palette({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
        QTest::newRow("1-bit") << infoHeader(40, 5, 1, 1, 0, 2) + palette({0x102030, 0xA0B0C0}) +
                                      bytes({0b10110000, 0, 0, 0})
                               << QList<QRgb>{0xFFA0B0C0, 0xFF102030, 0xFFA0B0C0, 0xFFA0B0C0,
                                              0xFF102030};
        QTest::newRow("2-bit") << infoHeader(40, 5, 1, 2) + pal4 +
                                      bytes({0b00011011, 0b01000000, 0, 0})
                               << QList<QRgb>{0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                              0xFFFF0000};
        QTest::newRow("4-bit") << infoHeader(40, 3, 1, 4, 0, 4) + pal4 + bytes({0x31, 0x20, 0, 0})
                               << QList<QRgb>{0xFF0000FF, 0xFFFF0000, 0xFF00FF00};
        QTest::newRow("8-bit, index past a short table is black")
            << infoHeader(40, 3, 1, 8, 0, 2) + palette({0x112233, 0x445566}) + bytes({1, 0, 200, 0})
            << QList<QRgb>{0xFF445566, 0xFF112233, 0xFF000000};
        QTest::newRow("OS/2 1.x core header, 3-byte entries")
            << coreHeader(2, 1, 1) + palette({0x123456, 0xFEDCBA}, 3) + bytes({0x40, 0, 0, 0})
            << QList<QRgb>{0xFF123456, 0xFFFEDCBA};
        QTest::newRow("OS/2 2.x 16-byte header")
            << le32(16) + le32(2) + le32(1) + le16(1) + le16(8) + palette({0x010203, 0x040506}) +
                   QByteArray(254 * 4, '\0') + bytes({1, 0, 0, 0})
            << QList<QRgb>{0xFF040506, 0xFF010203};
    }
    // Paletted pixels of 1, 2, 4 and 8 bits map through the colour table of any header kind,
    // and stay one index a pixel with a full table of 256 colours.
    void palettedDepths() {
        QFETCH(QByteArray, dib);
        QFETCH(QList<QRgb>, expected);
        const auto img = gb::decodePackedDib(span(dib));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(img->format(), QImage::Format_Indexed8);
        QCOMPARE(img->colorCount(), 256);
        QCOMPARE(img->width(), int(expected.size()));
        for (int x = 0; x < expected.size(); ++x)
            QCOMPARE(px(*img, x, 0), expected[x]);
    }

    void directColour_data() {
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<QList<QRgb>>("expected");
        QTest::newRow("16-bit 5-5-5 scaled to full range")
            << infoHeader(40, 2, 1, 16) + le16(0x7FFF) + le16(0x0421)
            << QList<QRgb>{0xFFFFFFFF, 0xFF080808};
        QTest::newRow("16-bit 5-6-5 masks after a 40-byte header")
            << infoHeader(40, 2, 1, 16, 3) + le32(0xF800) + le32(0x07E0) + le32(0x001F) +
                   le16(0xFFFF) + le16(0x0820)
            << QList<QRgb>{0xFFFFFFFF, 0xFF080400};
        QTest::newRow("24-bit") << infoHeader(40, 2, 1, 24) + bytes({1, 2, 3, 4, 5, 6, 0, 0})
                                << QList<QRgb>{0xFF030201, 0xFF060504};
        QTest::newRow("24-bit, four whole pixels then one more")
            << infoHeader(40, 5, 1, 24) +
                   bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0})
            << QList<QRgb>{0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A, 0xFF0F0E0D};
        QTest::newRow("32-bit without masks ignores the fourth byte")
            << infoHeader(40, 1, 1, 32) + bytes({1, 2, 3, 0x7F}) << QList<QRgb>{0xFF030201};
        QTest::newRow("32-bit 10-10-10-2 masks in a V5 header")
            << infoHeader(124, 2, 1, 32, 3, 0, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}) +
                   le32(0xFFFFFFFF) + le32(0x50040100)
            << QList<QRgb>{0xFFFFFFFF, 0x55404040};
        QTest::newRow("32-bit, 20-bit green mask, alpha bitfields")
            << infoHeader(40, 2, 1, 32, 6) + le32(0xF0000000) + le32(0x0FFFFF00) +
                   le32(0x000000F0) + le32(0x0000000F) + le32(0xFFFFFFFF) + le32(0x0800000F)
            << QList<QRgb>{0xFFFFFFFF, 0xFF008000};
        QTest::newRow("32-bit alpha mask with every alpha zero is opaque")
            << infoHeader(56, 1, 1, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}) +
                   le32(0x00123456)
            << QList<QRgb>{0xFF123456};
        QTest::newRow("64-bit linear 2.13 fixed point to sRGB")
            << infoHeader(40, 2, 1, 64) + le16(8192) + le16(0) + le16(4096) + le16(8192) +
                   le16(0xF000) + le16(9000) + le16(0) + le16(4096)
            << QList<QRgb>{0xFFBC00FF, qRgba(0, 255, 0, 128)};
    }
    // Direct-colour pixels scale channels of any width to 0-255, with alpha where the format has
    // it.
    void directColour() {
        QFETCH(QByteArray, dib);
        QFETCH(QList<QRgb>, expected);
        const auto img = gb::decodePackedDib(span(dib));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        for (int x = 0; x < expected.size(); ++x)
            QCOMPARE(QString::number(px(*img, x, 0), 16), QString::number(expected[x], 16));
    }

    void rowOrder_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QRgb>("top");
        QTest::newRow("bottom-up") << 2 << QRgb(0xFF060504);
        QTest::newRow("top-down") << -2 << QRgb(0xFF030201);
    }
    // A positive height stores the bottom row first, a negative one the top row first.
    void rowOrder() {
        QFETCH(int, height);
        QFETCH(QRgb, top);
        const QByteArray dib = infoHeader(40, 1, height, 24) + bytes({1, 2, 3, 0, 4, 5, 6, 0});
        const auto img = gb::decodePackedDib(span(dib));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(img->height(), 2);
        QCOMPARE(px(*img, 0, 0), top);
    }

    // Run-length coded 8-bit data with runs, absolute runs, end of line and delta, and pixels
    // the data skips left transparent.
    void rle8() {
        const QByteArray pal = palette({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
        const QByteArray data = bytes({3, 1,             // three red
                                       0, 3, 2, 3, 2, 0, // absolute: green blue green, padded
                                       0, 0,             // end of line
                                       0, 2, 2, 1,       // delta: two right, one up
                                       2, 3,             // two blue
                                       0, 1});           // end of bitmap
        const QByteArray dib = infoHeader(40, 6, 3, 8, 1, 4) + pal + data;
        const auto img = gb::decodePackedDib(span(dib));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(img->format(), QImage::Format_ARGB32);
        const QImage i = *img;
        // Bottom row (y = 2): red red red green blue green.
        const QList<QRgb> bottom{0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                 0xFF00FF00, 0xFF0000FF, 0xFF00FF00};
        for (int x = 0; x < 6; ++x)
            QCOMPARE(px(i, x, 2), bottom[x]);
        // Middle row skipped entirely by the delta; top row blue at 2 and 3.
        for (int x = 0; x < 6; ++x)
            QCOMPARE(px(i, x, 1), kTransparent);
        QCOMPARE(px(i, 1, 0), kTransparent);
        QCOMPARE(px(i, 2, 0), QRgb(0xFF0000FF));
        QCOMPARE(px(i, 3, 0), QRgb(0xFF0000FF));
        QCOMPARE(px(i, 4, 0), kTransparent);
    }

    // Run-length coded 4-bit data alternates the two colours of a run and reads odd absolute
    // runs with their padding; a bitmap the data covers fully is opaque.
    void rle4() {
        const QByteArray pal = palette({0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
        const QByteArray data = bytes({5, 0x12,                // red green red green red
                                       0, 3, 0x31, 0x20, 0, 0, // absolute: blue red green
                                       0, 0, 0, 1});
        const QByteArray dib = infoHeader(40, 8, 1, 4, 2, 4) + pal + data;
        const auto img = gb::decodePackedDib(span(dib));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(img->format(), QImage::Format_RGB32);
        const QList<QRgb> row{0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00,
                              0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00};
        for (int x = 0; x < 8; ++x)
            QCOMPARE(px(*img, x, 0), row[x]);
    }

    void shortData_data() {
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<int>("drawnInBottomRow");
        QTest::addColumn<bool>("upperRowDrawn");
        const QByteArray pal = palette({0x000000, 0xFF0000});
        QTest::newRow("uncompressed, half a row")
            << infoHeader(40, 4, 2, 24) + bytes({0, 0, 255, 0, 0, 255}) << 2 << false;
        QTest::newRow("RLE8 ends without end of bitmap")
            << infoHeader(40, 4, 2, 8, 1, 2) + pal + bytes({3, 1}) << 3 << false;
        QTest::newRow("RLE8 absolute run cut short")
            << infoHeader(40, 4, 2, 8, 1, 2) + pal + bytes({0, 4, 1}) << 1 << false;
        QTest::newRow("RLE8 run past the right edge is clipped")
            << infoHeader(40, 4, 2, 8, 1, 2) + pal + bytes({200, 1, 0, 0, 4, 1, 0, 1}) << 4 << true;
    }
    // Data that ends early draws what it holds and leaves the rest transparent, never garbage.
    void shortData() {
        QFETCH(QByteArray, dib);
        QFETCH(int, drawnInBottomRow);
        QFETCH(bool, upperRowDrawn);
        const auto img = gb::decodePackedDib(span(dib));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        for (int x = 0; x < 4; ++x) {
            QCOMPARE(qAlpha(px(*img, x, 1)), x < drawnInBottomRow ? 255 : 0);
            if (x < drawnInBottomRow)
                QCOMPARE(px(*img, x, 1), QRgb(0xFFFF0000));
            QCOMPARE(qAlpha(px(*img, x, 0)), upperRowDrawn ? 255 : 0);
        }
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("dib");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "header is missing";
        QTest::newRow("unknown header size")
            << infoHeader(40, 1, 1, 24).replace(0, 4, le32(99)) << "unknown size (99";
        QTest::newRow("header cut short") << infoHeader(40, 1, 1, 24).left(30) << "cut short";
        QTest::newRow("zero width") << infoHeader(40, 0, 1, 24) + QByteArray(4, 0) << "no width";
        QTest::newRow("negative width")
            << infoHeader(40, -5, 1, 24) + QByteArray(4, 0) << "no width";
        QTest::newRow("zero height") << infoHeader(40, 1, 0, 24) + QByteArray(4, 0) << "no height";
        QTest::newRow("most negative height")
            << infoHeader(40, 1, INT32_MIN, 24) + QByteArray(4, 0) << "256 megapixels";
        QTest::newRow("3 bits per pixel")
            << infoHeader(40, 1, 1, 3) + QByteArray(4, 0) << "bits per pixel (3)";
        QTest::newRow("RLE8 with 4 bits")
            << infoHeader(40, 1, 1, 4, 1) + QByteArray(70, 0) << "8-bit run-length";
        QTest::newRow("masks with 24 bits")
            << infoHeader(40, 1, 1, 24, 3) + QByteArray(16, 0) << "colour masks with 24";
        QTest::newRow("masks missing") << infoHeader(40, 1, 1, 16, 3) << "masks are missing";
        QTest::newRow("unknown compression")
            << infoHeader(40, 1, 1, 24, 77) + QByteArray(4, 0) << "unknown compression (77)";
        QTest::newRow("over the pixel limit")
            << infoHeader(40, 70000, 70000, 1) + palette({0, 0xFFFFFF}) + QByteArray(64, 0)
            << "256 megapixels";
        QTest::newRow("no pixel data") << infoHeader(40, 4, 4, 24) << "pixel data is missing";
        QTest::newRow("colour table larger than the data")
            << infoHeader(40, 1, 1, 24, 0, 0xFFFFFFFF) + QByteArray(8, 0) << "colour table";
        QTest::newRow("fax-coded OS/2 bitmap")
            << infoHeader(64, 8, 1, 1, 3) + palette({0, 0xFFFFFF}) + QByteArray(4, 0) << "fax";
        QTest::newRow("damaged embedded PNG")
            << infoHeader(40, 1, 1, 0, 5) + QByteArray("\x89PNG\r\n\x1a\nbroken") << "PNG";
    }
    // Damaged and hostile headers are refused with a reason that says what is wrong.
    void refused() {
        QFETCH(QByteArray, dib);
        QFETCH(QString, reason);
        const auto img = gb::decodePackedDib(span(dib));
        QVERIFY(!img.ok());
        QVERIFY2(img.reason().contains(reason), qPrintable(img.reason()));
    }

    // A header and colour table apart from the bits, as metafile records hold them, decode like
    // the same bitmap packed.
    void separateBits() {
        const QByteArray info = infoHeader(40, 3, 1, 8, 0, 2) + palette({0x0000FF, 0xFFFF00});
        const QByteArray bits = bytes({1, 0, 1, 0});
        const auto apart = gb::decodeDib(span(info), span(bits));
        const QByteArray packedBytes = info + bits;
        const auto packed = gb::decodePackedDib(span(packedBytes));
        QVERIFY2(apart.ok(), qPrintable(apart.reason()));
        QVERIFY(packed.ok());
        QCOMPARE(*apart, *packed);
        QCOMPARE(px(*apart, 0, 0), QRgb(0xFFFFFF00));
    }

    void bmpFileOffsets_data() {
        QTest::addColumn<QByteArray>("file");
        const QByteArray dib = infoHeader(40, 2, 1, 8, 0, 2) + palette({0x0000FF, 0xFF0000});
        QTest::newRow("bits right after the table") << bmpFile(dib, bytes({1, 0, 0, 0}));
        QTest::newRow("gap before the bits") << bmpFile(dib, bytes({1, 0, 0, 0}), 10);
        QByteArray badOffset = bmpFile(dib, bytes({1, 0, 0, 0}));
        badOffset.replace(10, 4, le32(0x7FFFFFFF));
        QTest::newRow("offset past the end falls back to the table's end") << badOffset;
        // An OS/2 file whose table is shorter than its depth: the offset tells.
        QTest::newRow("short OS/2 table")
            << bmpFile(coreHeader(2, 1, 8) + palette({0x0000FF, 0xFF0000}, 3), bytes({1, 0, 0, 0}));
    }
    // The file header's bit offset is followed when it is sound, and ignored when it is not.
    void bmpFileOffsets() {
        QFETCH(QByteArray, file);
        const auto img = gb::decodeBmpFile(span(file));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(px(*img, 0, 0), QRgb(0xFFFF0000));
        QCOMPARE(px(*img, 1, 0), QRgb(0xFF0000FF));
    }

    // A PNG inside a bitmap decodes through it, keeping its transparency.
    void embeddedPng() {
        QImage src(3, 2, QImage::Format_ARGB32);
        src.fill(qRgba(10, 20, 30, 40));
        const QByteArray dib = infoHeader(40, 3, 2, 0, 5) + pngBytes(src);
        const auto img = gb::decodeBmpFile(span(bmpFile(dib.left(40), dib.mid(40))));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(img->size(), QSize(3, 2));
        QCOMPARE(px(*img, 2, 1), qRgba(10, 20, 30, 40));
    }

    // An OS/2 bitmap array shows its first bitmap, whose offsets count from the array's start.
    void os2BitmapArray() {
        const QByteArray dib = coreHeader(1, 1, 24);
        QByteArray file = "BA" + le32(40) + le32(0) + le16(0) + le16(0);
        file += "BM" + le32(0) + le32(0) + le32(14 + 14 + 12);
        file += dib + bytes({7, 8, 9, 0});
        const auto img = gb::decodeBmpFile(span(file));
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(px(*img, 0, 0), QRgb(0xFF090807));
    }

    // The packed-DIB check accepts the header sizes this decoder reads and nothing else.
    void packedDibRecognised() {
        QVERIFY(gb::looksLikePackedDib(span(infoHeader(40, 1, 1, 24))));
        QVERIFY(gb::looksLikePackedDib(span(infoHeader(124, 1, 1, 24))));
        QVERIFY(gb::looksLikePackedDib(span(coreHeader(1, 1, 24) + QByteArray(4, 0))));
        QVERIFY(!gb::looksLikePackedDib(span(QByteArray("hello, this is text"))));
        QVERIFY(!gb::looksLikePackedDib(span(infoHeader(40, 1, 1, 24).replace(0, 4, le32(41)))));
    }
};

QTEST_MAIN(DibTest)
#include "test_dib.moc"
