// Bitmaps of metafile records decoded only for some of their rows give
// exactly those rows of the whole bitmap, in every stored form.
#include "dib_fixtures.h"
#include "platform/pictures/metafile_bitmap.h"

#include <QtTest>

using namespace fixtures;
using gb::metafile::Bytes;
using gb::metafile::RowSpan;

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 23;
const RowSpan kRows{5, 14};

Bytes view(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

// Rows of `bpp` bits padded to four bytes, filled from a fixed sequence;
// `values` bounds each pixel's value for palette bitmaps.
QByteArray rowsOf(int bpp, int height, int values = 0) {
    const int stride = (kWidth * bpp + 31) / 32 * 4;
    QByteArray bits(stride * height, '\0');
    std::uint32_t seed = 12345;
    for (auto& c : bits) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    if (values > 0 && bpp == 8)
        for (auto& c : bits)
            c = char(uchar(c) % values);
    return bits;
}

QByteArray greys(int count) {
    QByteArray table;
    for (int i = 0; i < count; ++i)
        table += palette({std::uint32_t(0x010101 * (i * 255 / std::max(1, count - 1)))});
    return table;
}

// Eight-bit runs: each row two runs, then end of line; end of bitmap last.
QByteArray rle8() {
    QByteArray bits;
    for (int y = 0; y < kHeight; ++y)
        bits += bytes({20, y % 7, kWidth - 20, (y * 3) % 7, 0, 0});
    return bits + bytes({0, 1});
}

// 32-bit pixels whose alpha is zero in the rows asked for but not elsewhere.
QByteArray alphaOutsideTheRows() {
    QByteArray bits = rowsOf(32, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const int stored = kHeight - 1 - y; // bottom-up
        const bool near = y >= kRows.first - 3 && y < kRows.last + 3;
        for (int x = 0; x < kWidth; ++x)
            bits[(stored * kWidth + x) * 4 + 3] = near ? '\0' : char(0x80);
    }
    return bits;
}

} // namespace

class MetafileBitmapTest : public QObject {
    Q_OBJECT

private slots:
    void rowsMatchTheWholeBitmap_data() {
        QTest::addColumn<QByteArray>("info"); // header, masks and colour table
        QTest::addColumn<QByteArray>("bits");
        QTest::addColumn<int>("usage");
        QTest::addColumn<bool>("cut"); // whether only the rows are decoded
        const int h = kHeight;
        QTest::newRow("1-bit") << infoHeader(40, kWidth, h, 1) + greys(2) << rowsOf(1, h) << 0 << true;
        QTest::newRow("4-bit top-down") << infoHeader(40, kWidth, -h, 4) + greys(16) << rowsOf(4, h) << 0 << true;
        QTest::newRow("8-bit, 200 colours") << infoHeader(40, kWidth, h, 8, 0, 200) + greys(200) << rowsOf(8, h, 200)
                                            << 0 << true;
        QTest::newRow("8-bit palette indices")
            << infoHeader(40, kWidth, h, 8, 0, 4) + le16(0) + le16(1) + le16(2) + le16(3) << rowsOf(8, h, 4) << 1
            << true;
        QTest::newRow("16-bit 5-5-5") << infoHeader(40, kWidth, h, 16) << rowsOf(16, h) << 0 << true;
        QTest::newRow("16-bit 5-6-5 masks")
            << infoHeader(40, kWidth, h, 16, 3) + le32(0xF800) + le32(0x07E0) + le32(0x001F) << rowsOf(16, h) << 0
            << true;
        QTest::newRow("24-bit") << infoHeader(40, kWidth, h, 24) << rowsOf(24, h) << 0 << true;
        QTest::newRow("24-bit top-down, V5 header") << infoHeader(124, kWidth, -h, 24) << rowsOf(24, h) << 0 << true;
        QTest::newRow("24-bit OS/2") << coreHeader(kWidth, h, 24) << rowsOf(24, h) << 0 << true;
        QTest::newRow("32-bit") << infoHeader(40, kWidth, h, 32) << rowsOf(32, h) << 0 << true;
        QTest::newRow("32-bit alpha mask, alpha only outside the rows")
            << infoHeader(56, kWidth, h, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}) << alphaOutsideTheRows()
            << 0 << false;
        QTest::newRow("8-bit runs") << infoHeader(40, kWidth, h, 8, 1, 7) + greys(7) << rle8() << 0 << false;
        QTest::newRow("24-bit, bits cut short") << infoHeader(40, kWidth, h, 24) << rowsOf(24, h).left(2000) << 0
                                                << false;
    }
    // Asking for rows 5 to 14 gives those rows exactly as the whole bitmap
    // has them, from a record that keeps header and bits apart and from a
    // packed one; bitmaps whose rows do not decode on their own come whole.
    void rowsMatchTheWholeBitmap() {
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, bits);
        QFETCH(int, usage);
        QFETCH(bool, cut);
        const std::vector<QRgb> palette = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(90, 90, 90)};
        const QByteArray packed = info + bits;
        const auto whole = gb::metafile::decodeDibParts(view(info), view(bits), std::uint32_t(usage), palette);
        QVERIFY(whole);
        QCOMPARE(whole->height, kHeight);
        QCOMPARE(whole->image.height(), kHeight);
        const auto apart = gb::metafile::decodeDibParts(view(info), view(bits), std::uint32_t(usage), palette, kRows);
        const auto together = gb::metafile::decodePackedDibBytes(view(packed), std::uint32_t(usage), palette, kRows);
        for (const auto& part : {apart, together}) {
            QVERIFY(part);
            QCOMPARE(part->height, kHeight);
            QCOMPARE(part->bottomUp, whole->bottomUp);
            QCOMPARE(part->image.height() < kHeight, cut);
            QVERIFY(part->firstRow <= kRows.first && part->firstRow + part->image.height() >= kRows.last);
            const QImage expected = whole->image.copy(0, part->firstRow, kWidth, part->image.height());
            QCOMPARE(part->image, expected);
        }
    }
};

QTEST_MAIN(MetafileBitmapTest)
#include "test_metafile_bitmap.moc"
