// Icons and cursors made up byte by byte: masks and alpha, PNG entries, the
// entry chosen for display, hot spots, and damaged directories.
#include "dib_fixtures.h"
#include "platform/pictures/ico.h"
#include "platform/pictures/raster.h"

#include <QtTest>

using namespace fixtures;

namespace {

struct Entry {
    int width;
    int height;
    int bitCount;
    QByteArray data;
    QPoint hotspot = {};
    int sizeField = -1;  // the directory's size field; -1: the real size
    int offsetShift = 0; // added to the real offset, to point it elsewhere
};

// An icon (type 1) or cursor (type 2) file holding `entries`.
QByteArray iconFile(int type, const QList<Entry>& entries) {
    QByteArray dir = le16(0) + le16(quint16(type)) + le16(quint16(entries.size()));
    QByteArray body;
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        dir.append(char(e.width & 0xFF));
        dir.append(char(e.height & 0xFF));
        dir.append('\0');
        dir.append('\0');
        dir += le16(quint16(type == 2 ? e.hotspot.x() : 1));
        dir += le16(quint16(type == 2 ? e.hotspot.y() : e.bitCount));
        dir += le32(std::uint32_t(e.sizeField >= 0 ? e.sizeField : e.data.size()));
        dir += le32(offset + std::uint32_t(e.offsetShift));
        offset += std::uint32_t(e.data.size());
        body += e.data;
    }
    return dir + body;
}

// A bitmap entry of 2 x 2 pixels in one colour, given as raw pixel bytes, with
// the AND mask making the top-left pixel transparent.
QByteArray twoByTwo(int bpp, const QByteArray& pixelBytes, const QByteArray& table = {}) {
    const int rowBytes = ((2 * bpp + 31) / 32) * 4;
    QByteArray row = pixelBytes;
    row.append(QByteArray(rowBytes - row.size(), '\0'));
    // Rows are stored bottom-up: the second mask row is the top row.
    const QByteArray mask = bytes({0x00, 0, 0, 0, 0x80, 0, 0, 0});
    return infoHeader(40, 2, 4, quint16(bpp), 0, 0) + table + row + row + mask;
}

// An entry of `size` pixels whose colour tells it apart.
QByteArray solid(int size, QRgb colour) {
    QByteArray pixel = bytes({qBlue(colour), qGreen(colour), qRed(colour), 255});
    const int maskRow = ((size + 31) / 32) * 4;
    return infoHeader(40, size, size * 2, 32) + pixel.repeated(size * size) +
           QByteArray(maskRow * size, '\0');
}

std::span<const std::uint8_t> sp(const QByteArray& b) {
    return span(b);
}

} // namespace

class IcoTest : public QObject {
    Q_OBJECT

private slots:
    void transparency_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QRgb>("opaquePixel");
        QTest::addColumn<QRgb>("maskedPixel");
        QTest::newRow("4-bit, AND mask")
            << twoByTwo(4, bytes({0x11}),
                        palette({0, 0x336699, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
            << QRgb(0xFF336699) << QRgb(0);
        QTest::newRow("24-bit, AND mask")
            << twoByTwo(24, bytes({0x99, 0x66, 0x33, 0x99, 0x66, 0x33})) << QRgb(0xFF336699)
            << QRgb(0);
        QTest::newRow("32-bit with alpha: the mask is ignored")
            << twoByTwo(32, bytes({0x99, 0x66, 0x33, 0x80, 0x99, 0x66, 0x33, 0x80}))
            << qRgba(0x33, 0x66, 0x99, 0x80) << qRgba(0x33, 0x66, 0x99, 0x80);
        QTest::newRow("32-bit, every alpha zero: the mask decides")
            << twoByTwo(32, bytes({0x99, 0x66, 0x33, 0, 0x99, 0x66, 0x33, 0})) << QRgb(0xFF336699)
            << QRgb(0);
    }
    // Bitmap entries are transparent where the AND mask says so, unless 32-bit pixels carry alpha.
    void transparency() {
        QFETCH(QByteArray, entry);
        QFETCH(QRgb, opaquePixel);
        QFETCH(QRgb, maskedPixel);
        const QByteArray file = iconFile(1, {{2, 2, 32, entry}});
        const auto icon = gb::decodeIcon(sp(file));
        QVERIFY2(icon.ok(), qPrintable(icon.reason()));
        const QImage img = icon->image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(img.size(), QSize(2, 2));
        QCOMPARE(img.pixel(1, 1), opaquePixel);
        const QRgb masked = img.pixel(0, 0);
        if (qAlpha(maskedPixel) == 0)
            QCOMPARE(qAlpha(masked), 0);
        else
            QCOMPARE(masked, maskedPixel);
    }

    // A PNG entry decodes even when the directory gives it too few bytes.
    void pngEntryWithShortSizeField() {
        QImage src(20, 10, QImage::Format_ARGB32);
        src.fill(qRgba(200, 100, 50, 128));
        const QByteArray file = iconFile(1, {{20, 10, 32, pngBytes(src), {}, 16}});
        const auto icon = gb::decodeIcon(sp(file));
        QVERIFY2(icon.ok(), qPrintable(icon.reason()));
        QCOMPARE(icon->image.size(), QSize(20, 10));
        QCOMPARE(icon->image.pixel(5, 5), qRgba(200, 100, 50, 128));
    }

    void bestEntry_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("largest wins") << iconFile(1, {{16, 16, 32, solid(16, 0xFF0000FF)},
                                                      {48, 48, 32, solid(48, 0xFF00FF00)},
                                                      {32, 32, 32, solid(32, 0xFFFF0000)}})
                                      << QSize(48, 48) << QRgb(0xFF00FF00);
        QByteArray fourBit = infoHeader(40, 32, 64, 4) +
                             palette({0x0000FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
                             QByteArray(16 * 32 + 4 * 32, '\0');
        QTest::newRow("deeper colour wins among equals")
            << iconFile(1, {{32, 32, 4, fourBit}, {32, 32, 32, solid(32, 0xFFFF0000)}})
            << QSize(32, 32) << QRgb(0xFFFF0000);
        QTest::newRow("a broken best entry gives way")
            << iconFile(1, {{16, 16, 32, solid(16, 0xFF0000FF)},
                            {64, 64, 32, infoHeader(40, 64, 128, 77)}})
            << QSize(16, 16) << QRgb(0xFF0000FF);
    }
    // The entry shown is the largest, then the deepest, skipping entries that cannot be decoded.
    void bestEntry() {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(QRgb, colour);
        const auto icon = gb::decodeIcon(sp(file));
        QVERIFY2(icon.ok(), qPrintable(icon.reason()));
        QCOMPARE(icon->image.size(), size);
        QCOMPARE(icon->image.pixel(1, 1), colour);
    }

    // A cursor's hot spot travels with the picture the loader gives back.
    void cursorHotspot() {
        const QByteArray file = iconFile(2, {{16, 16, 0, solid(16, 0xFF000000), QPoint(5, 7)}});
        const auto pic = gb::decodeRaster(file);
        QVERIFY2(pic.ok(), qPrintable(pic.reason()));
        QCOMPARE((*pic)->hotspot(), std::optional<QPoint>(QPoint(5, 7)));
        const QByteArray iconBytes = iconFile(1, {{16, 16, 32, solid(16, 0xFF000000)}});
        const auto icon = gb::decodeRaster(iconBytes);
        QVERIFY(icon.ok());
        QVERIFY(!(*icon)->hotspot().has_value());
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no entries") << le16(0) + le16(1) + le16(0) << "holds no pictures";
        QTest::newRow("directory cut short")
            << iconFile(1, {{16, 16, 32, solid(16, 0xFF000000)}}).left(12) << "cut short";
        Entry outside{16, 16, 32, solid(16, 0xFF000000)};
        outside.offsetShift = 1 << 20;
        QTest::newRow("entry outside the file") << iconFile(1, {outside}) << "outside the file";
        QTest::newRow("entry over the pixel limit")
            << iconFile(1, {{0, 0, 32, infoHeader(40, 40000, 80000, 32) + QByteArray(64, 0)}})
            << "256 megapixels";
    }
    // Damaged icon files are refused with a reason.
    void refused() {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const auto pic = gb::decodeRaster(file);
        QVERIFY(!pic.ok());
        QVERIFY2(pic.reason().contains(reason), qPrintable(pic.reason()));
    }
};

QTEST_MAIN(IcoTest)
#include "test_ico.moc"
