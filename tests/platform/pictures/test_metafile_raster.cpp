// Metafiles drawn pixel for pixel as on their own device: monochrome
// pattern brushes, raster operations on bitmaps, pens and fills, and crisp
// hairlines. Pictures are 100 x 100 pixels drawn at that size, so logical
// units are target pixels.
#include "platform/pictures/metafile.h"
#include "test_metafile_builder.h"

#include <QtTest>

using namespace gb;
using gb::test::EmfBuilder;
using gb::test::WmfBuilder;

namespace {

enum : std::uint32_t {
    SetWindowExtEx = 9,
    SetViewportExtEx = 11,
    SetMapMode = 17,
    SetBkMode = 18,
    SetRop2 = 20,
    SetTextColor = 24,
    SetBkColor = 25,
    MoveToEx = 27,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    Rectangle = 43,
    LineTo = 54,
    StretchDiBits = 81,
    CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94,
};

enum : std::uint16_t {
    WmfSetBkColor = 0x0201,
    WmfSetTextColor = 0x0209,
    WmfSetWindowOrg = 0x020B,
    WmfSetWindowExt = 0x020C,
    WmfSelectObject = 0x012D,
    WmfDibCreatePatternBrush = 0x0142,
    WmfCreatePen = 0x02FA,
    WmfRectangle = 0x041B,
};

constexpr std::uint32_t kNullPen = 0x80000008u;

std::uint32_t ref(QRgb c) {
    return std::uint32_t(qRed(c)) | (std::uint32_t(qGreen(c)) << 8) | (std::uint32_t(qBlue(c)) << 16);
}

QRgb opaque(QRgb c) {
    return c | 0xFF000000u;
}

QRgb bitsNot(QRgb c) {
    return ~c & 0xFFFFFFu;
}

void append32(QByteArray& b, std::uint32_t v) {
    EmfBuilder::append32(b, v);
}

// A BITMAPINFOHEADER of `w` x `h` pixels and `bpp` bits, bottom-up.
QByteArray infoHeader(int w, int h, int bpp, int colors) {
    QByteArray info;
    for (std::uint32_t v : {40u, std::uint32_t(w), std::uint32_t(h)})
        append32(info, v);
    EmfBuilder::append16(info, 1);
    EmfBuilder::append16(info, std::uint16_t(bpp));
    for (std::uint32_t v : {0u, 0u, 0u, 0u, std::uint32_t(colors), 0u})
        append32(info, v);
    return info;
}

// An 8 x 8 bitmap of one bit a pixel, every row `rowBits` (leftmost pixel
// in the high bit), with colour table `zero`, `one`; header and table, then bits.
std::pair<QByteArray, QByteArray> monoDib(std::uint8_t rowBits, QRgb zero, QRgb one) {
    QByteArray info = infoHeader(8, 8, 1, 2);
    for (QRgb c : {zero, one})
        append32(info, std::uint32_t(c & 0xFFFFFFu));
    QByteArray bits;
    for (int row = 0; row < 8; ++row)
        bits.append(char(rowBits)).append(QByteArray(3, '\0'));
    return {info, bits};
}

// A 24-bit bitmap, `pixels` given row by row from the top.
std::pair<QByteArray, QByteArray> colorDib(int w, int h, const std::vector<QRgb>& pixels) {
    QByteArray bits;
    for (int row = h - 1; row >= 0; --row) {
        QByteArray line;
        for (int x = 0; x < w; ++x) {
            const QRgb c = pixels[std::size_t(row * w + x)];
            line.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        while (line.size() % 4)
            line.append('\0');
        bits.append(line);
    }
    return {infoHeader(w, h, 24, 0), bits};
}

// EMR_CREATEMONOBRUSH or EMR_CREATEDIBPATTERNBRUSHPT with DIB_RGB_COLORS.
void dibBrush(EmfBuilder& b, std::uint32_t type, std::uint32_t slot, const std::pair<QByteArray, QByteArray>& dib) {
    QByteArray body;
    const std::uint32_t offBmi = 8 + 24;
    for (std::uint32_t v : {slot, 0u, offBmi, std::uint32_t(dib.first.size()),
                            offBmi + std::uint32_t(dib.first.size()), std::uint32_t(dib.second.size())})
        append32(body, v);
    body.append(dib.first).append(dib.second);
    b.raw(type, body);
}

void stretchDib(EmfBuilder& b, QRect dest, const std::pair<QByteArray, QByteArray>& dib, QSize size,
                std::uint32_t rop) {
    QByteArray body;
    for (int v : {0, 0, 100, 100, dest.x(), dest.y(), 0, 0, size.width(), size.height()})
        append32(body, std::uint32_t(v));
    const std::uint32_t offBmi = 8 + 72;
    for (std::uint32_t v : {offBmi, std::uint32_t(dib.first.size()), offBmi + std::uint32_t(dib.first.size()),
                            std::uint32_t(dib.second.size()), 0u, rop, std::uint32_t(dest.width()),
                            std::uint32_t(dest.height())})
        append32(body, v);
    body.append(dib.first).append(dib.second);
    b.raw(StretchDiBits, body);
}

void solidBrush(EmfBuilder& b, std::uint32_t slot, QRgb c) {
    b.record(CreateBrushIndirect, {slot, 0, ref(c), 0}).record(SelectObject, {slot});
}

// A builder whose picture is covered with `ground` (none: left clear), with
// the null pen selected.
EmfBuilder groundCanvas(std::optional<QRgb> ground) {
    EmfBuilder b(2540, 2540, 8);
    b.record(SelectObject, {kNullPen});
    if (ground) {
        solidBrush(b, 1, *ground);
        b.record(Rectangle, {0, 0, 100, 100});
    }
    return b;
}

QImage render(const QByteArray& bytes) {
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    if (!picture)
        return QImage();
    return (*picture)->render(QSize(100, 100)).convertToFormat(QImage::Format_ARGB32);
}

// The lengths of the runs of pen-coloured and other pixels along row `y`,
// from `x0` to `x1`, starting with a pen-coloured run.
std::vector<int> runs(const QImage& image, int y, int x0, int x1, QRgb pen) {
    std::vector<int> out;
    bool on = true;
    int length = 0;
    for (int x = x0; x < x1; ++x) {
        const bool lit = image.pixel(x, y) == opaque(pen);
        if (lit != on) {
            out.push_back(length);
            on = lit;
            length = 0;
        }
        ++length;
    }
    out.push_back(length);
    return out;
}

const QRgb kGround = qRgb(0x3C, 0x5A, 0xA5);
const QRgb kSource = qRgb(0x96, 0x0F, 0x63);
const QRgb kPattern = qRgb(0x55, 0xC3, 0x18);

} // namespace

class TestMetafileRaster : public QObject {
    Q_OBJECT

private slots:
    void monochromeBrushesPaintInDcColours_data();
    void monochromeBrushesPaintInDcColours();
    void bitmapRasterOperations_data();
    void bitmapRasterOperations();
    void spriteLeavesGroundUnchanged_data();
    void spriteLeavesGroundUnchanged();
    void binaryRasterOperations_data();
    void binaryRasterOperations();
    void hairlinesAreCrisp_data();
    void hairlinesAreCrisp();
    void dashedHairlinesKeepTheirRuns_data();
    void dashedHairlinesKeepTheirRuns();
    void shortHairlinesKeepTheirPixel_data();
    void shortHairlinesKeepTheirPixel();
};

// A monochrome brush paints 0 bits in the text colour and 1 bits in the background colour current when it is used; a DIB pattern brush keeps its table.
void TestMetafileRaster::monochromeBrushesPaintInDcColours_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRgb>("zeroBits");
    QTest::addColumn<QRgb>("oneBits");
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 160, 0), yellow = qRgb(255, 255, 0);
    // Left half of each row 0 bits, right half 1 bits; the table says white, black.
    const auto dib = monoDib(0x0F, qRgb(255, 255, 255), qRgb(0, 0, 0));

    EmfBuilder mono(2540, 2540, 8);
    mono.record(SelectObject, {kNullPen}).record(SetTextColor, {ref(green)});
    dibBrush(mono, CreateMonoBrush, 1, dib);
    mono.record(SelectObject, {1}).record(SetTextColor, {ref(red)}).record(SetBkColor, {ref(blue)});
    mono.record(Rectangle, {0, 0, 100, 100});
    QTest::newRow("emf monochrome brush") << mono.bytes() << red << blue;

    WmfBuilder wmf;
    wmf.record(WmfSetWindowOrg, {0, 0}).record(WmfSetWindowExt, {100, 100});
    wmf.record(WmfCreatePen, {5, 0, 0, 0, 0}).record(WmfSelectObject, {0});
    QByteArray packed = dib.first + dib.second;
    QByteArray body;
    EmfBuilder::append16(body, 3); // BS_PATTERN
    EmfBuilder::append16(body, 0);
    wmf.rawRecord(WmfDibCreatePatternBrush, body + packed).record(WmfSelectObject, {1});
    wmf.record(WmfSetTextColor, {0x00FF, 0}).record(WmfSetBkColor, {0, 0x00FF});
    wmf.record(WmfRectangle, {100, 100, 0, 0});
    QTest::newRow("wmf pattern brush from a device bitmap") << wmf.bytes() << red << blue;

    EmfBuilder table(2540, 2540, 8);
    table.record(SelectObject, {kNullPen});
    dibBrush(table, CreateDibPatternBrushPt, 1, monoDib(0x0F, green, yellow));
    table.record(SelectObject, {1}).record(SetTextColor, {ref(red)}).record(SetBkColor, {ref(blue)});
    table.record(Rectangle, {0, 0, 100, 100});
    QTest::newRow("emf dib pattern brush of two colours") << table.bytes() << green << yellow;
}

void TestMetafileRaster::monochromeBrushesPaintInDcColours() {
    QFETCH(QByteArray, bytes);
    QFETCH(QRgb, zeroBits);
    QFETCH(QRgb, oneBits);
    const QImage image = render(bytes);
    QVERIFY(!image.isNull());
    for (QPoint p : {QPoint(1, 1), QPoint(3, 6), QPoint(9, 41)})
        QCOMPARE(image.pixel(p), opaque(zeroBits));
    for (QPoint p : {QPoint(5, 1), QPoint(7, 6), QPoint(13, 41)})
        QCOMPARE(image.pixel(p), opaque(oneBits));
}

// Bitmap operations combine source, brush and the picture beneath bit by bit; beneath nothing the ground counts as white.
void TestMetafileRaster::bitmapRasterOperations_data() {
    QTest::addColumn<std::uint32_t>("rop");
    QTest::addColumn<bool>("onGround");
    QTest::addColumn<QRgb>("expected");
    const QRgb s = kSource, d = kGround, p = kPattern;
    QTest::newRow("SRCCOPY") << 0x00CC0020u << true << s;
    QTest::newRow("SRCAND") << 0x008800C6u << true << (s & d);
    QTest::newRow("SRCPAINT") << 0x00EE0086u << true << ((s | d) & 0xFFFFFFu);
    QTest::newRow("SRCINVERT") << 0x00660046u << true << ((s ^ d) & 0xFFFFFFu);
    QTest::newRow("SRCERASE") << 0x00440328u << true << (s & bitsNot(d));
    QTest::newRow("NOTSRCCOPY") << 0x00330008u << true << bitsNot(s);
    QTest::newRow("NOTSRCERASE") << 0x001100A6u << true << (bitsNot(s) & bitsNot(d));
    QTest::newRow("MERGECOPY") << 0x00C000CAu << true << (s & p);
    QTest::newRow("MERGEPAINT") << 0x00BB0226u << true << ((bitsNot(s) | d) & 0xFFFFFFu);
    QTest::newRow("PATCOPY") << 0x00F00021u << true << p;
    QTest::newRow("PATINVERT") << 0x005A0049u << true << ((p ^ d) & 0xFFFFFFu);
    QTest::newRow("PATPAINT") << 0x00FB0A09u << true << ((p | bitsNot(s) | d) & 0xFFFFFFu);
    QTest::newRow("DSTINVERT") << 0x00550009u << true << bitsNot(d);
    QTest::newRow("BLACKNESS") << 0x00000042u << true << qRgb(0, 0, 0);
    QTest::newRow("WHITENESS") << 0x00FF0062u << true << qRgb(255, 255, 255);
    QTest::newRow("SRCINVERT over nothing") << 0x00660046u << false << bitsNot(s);
    QTest::newRow("DSTINVERT over nothing") << 0x00550009u << false << qRgb(0, 0, 0);
}

void TestMetafileRaster::bitmapRasterOperations() {
    QFETCH(std::uint32_t, rop);
    QFETCH(bool, onGround);
    QFETCH(QRgb, expected);
    EmfBuilder b = groundCanvas(onGround ? std::optional(kGround) : std::nullopt);
    solidBrush(b, 2, kPattern);
    stretchDib(b, QRect(20, 20, 40, 40), colorDib(1, 1, {kSource}), QSize(1, 1), rop);
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixel(30, 30), opaque(expected));
    QCOMPARE(image.pixel(59, 59), opaque(expected));
    if (onGround)
        QCOMPARE(image.pixel(70, 70), opaque(kGround));
    else
        QCOMPARE(qAlpha(image.pixel(70, 70)), 0);
}

// A sprite drawn as an AND mask and then an XOR image shows its colours and leaves the ground around it exactly as it was.
void TestMetafileRaster::spriteLeavesGroundUnchanged_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<std::uint32_t>("imageRop");
    QTest::newRow("natural size, SRCINVERT") << 1 << 0x00660046u;
    QTest::newRow("stretched, SRCINVERT") << 3 << 0x00660046u;
    QTest::newRow("stretched, SRCPAINT") << 5 << 0x00EE0086u;
}

void TestMetafileRaster::spriteLeavesGroundUnchanged() {
    QFETCH(int, scale);
    QFETCH(std::uint32_t, imageRop);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), sprite = qRgb(0xC0, 0x30, 0x20);
    // 4 x 4: the sprite is the middle 2 x 2.
    std::vector<QRgb> mask(16, white), picture(16, black);
    for (int i : {5, 6, 9, 10}) {
        mask[std::size_t(i)] = black;
        picture[std::size_t(i)] = sprite;
    }
    EmfBuilder b = groundCanvas(kGround);
    const QRect dest(10, 10, 4 * scale, 4 * scale);
    stretchDib(b, dest, colorDib(4, 4, mask), QSize(4, 4), 0x008800C6u); // SRCAND
    stretchDib(b, dest, colorDib(4, 4, picture), QSize(4, 4), imageRop);
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    const QRect inner(10 + scale, 10 + scale, 2 * scale, 2 * scale);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const QRgb want = opaque(inner.contains(x, y) ? sprite : kGround);
            if (image.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                     .arg(x).arg(y).arg(image.pixel(x, y), 8, 16).arg(want, 8, 16)));
        }
    }
}

// Binary raster operations combine the pen or the brush with the picture beneath, bit by bit.
void TestMetafileRaster::binaryRasterOperations_data() {
    QTest::addColumn<int>("rop2");
    QTest::addColumn<bool>("withPen");
    QTest::addColumn<QRgb>("expected");
    const QRgb p = kPattern, d = kGround;
    QTest::newRow("R2_COPYPEN") << 13 << false << p;
    QTest::newRow("R2_XORPEN") << 7 << false << ((p ^ d) & 0xFFFFFFu);
    QTest::newRow("R2_XORPEN line") << 7 << true << ((p ^ d) & 0xFFFFFFu);
    QTest::newRow("R2_NOT") << 6 << false << bitsNot(d);
    QTest::newRow("R2_NOT line") << 6 << true << bitsNot(d);
    QTest::newRow("R2_NOTXORPEN") << 10 << false << bitsNot(p ^ d);
    QTest::newRow("R2_MASKPEN") << 9 << false << (p & d);
    QTest::newRow("R2_MERGEPEN") << 15 << false << ((p | d) & 0xFFFFFFu);
    QTest::newRow("R2_BLACK") << 1 << false << qRgb(0, 0, 0);
    QTest::newRow("R2_WHITE") << 16 << false << qRgb(255, 255, 255);
    QTest::newRow("R2_NOP") << 11 << false << d;
}

void TestMetafileRaster::binaryRasterOperations() {
    QFETCH(int, rop2);
    QFETCH(bool, withPen);
    QFETCH(QRgb, expected);
    EmfBuilder b = groundCanvas(kGround);
    b.record(SetRop2, {std::uint32_t(rop2)});
    if (withPen) {
        b.record(CreatePen, {3, 0, 0, 0, ref(kPattern)}).record(SelectObject, {3});
        b.record(MoveToEx, {10, 30}).record(LineTo, {90, 30});
    } else {
        solidBrush(b, 2, kPattern);
        b.record(Rectangle, {20, 20, 60, 60});
    }
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixel(30, 30), opaque(expected));
    QCOMPARE(image.pixel(70, 70), opaque(kGround));
    if (withPen)
        QCOMPARE(image.pixel(30, 31), opaque(kGround));
}

// One-pixel pens draw whole pixels: a line at y covers row y alone, from its start up to, not including, its end.
void TestMetafileRaster::hairlinesAreCrisp_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QLine>("line");
    QTest::newRow("width 0, horizontal") << 0 << QLine(10, 10, 60, 10);
    QTest::newRow("width 1, horizontal") << 1 << QLine(10, 10, 60, 10);
    QTest::newRow("width 1, vertical") << 1 << QLine(40, 5, 40, 80);
    QTest::newRow("width 0, diagonal") << 0 << QLine(5, 7, 90, 60);
}

void TestMetafileRaster::hairlinesAreCrisp() {
    QFETCH(int, width);
    QFETCH(QLine, line);
    const QRgb pen = qRgb(0, 0, 128);
    EmfBuilder b(2540, 2540, 8);
    b.record(CreatePen, {1, 0, std::uint32_t(width), 0, ref(pen)}).record(SelectObject, {1});
    b.record(MoveToEx, {std::uint32_t(line.x1()), std::uint32_t(line.y1())});
    b.record(LineTo, {std::uint32_t(line.x2()), std::uint32_t(line.y2())});
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    // Every pixel is either the pen's or untouched: nothing is blended.
    int lit = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QRgb c = image.pixel(x, y);
            QVERIFY2(c == opaque(pen) || qAlpha(c) == 0, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            lit += c == opaque(pen);
        }
    }
    QCOMPARE(lit, std::max(std::abs(line.dx()), std::abs(line.dy())));
    if (line.dy() == 0) {
        for (int x = line.x1(); x < line.x2(); ++x)
            QCOMPARE(image.pixel(x, line.y1()), opaque(pen));
    } else if (line.dx() == 0) {
        for (int y = line.y1(); y < line.y2(); ++y)
            QCOMPARE(image.pixel(line.x1(), y), opaque(pen));
    }
    QCOMPARE(image.pixel(line.p1()), opaque(pen));
}

// Dashed and dotted hairlines keep their on and off runs at natural size.
void TestMetafileRaster::dashedHairlinesKeepTheirRuns_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<std::vector<int>>("pattern");
    QTest::newRow("PS_DASH") << 1 << std::vector<int>{18, 6};
    QTest::newRow("PS_DOT") << 2 << std::vector<int>{3, 3};
    QTest::newRow("PS_DASHDOT") << 3 << std::vector<int>{9, 6, 3, 6};
}

void TestMetafileRaster::dashedHairlinesKeepTheirRuns() {
    QFETCH(int, style);
    QFETCH(std::vector<int>, pattern);
    const QRgb pen = qRgb(128, 0, 0);
    EmfBuilder b(2540, 2540, 8);
    b.record(CreatePen, {1, std::uint32_t(style), 0, 0, ref(pen)}).record(SelectObject, {1});
    b.record(MoveToEx, {0, 10}).record(LineTo, {100, 10});
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    const std::vector<int> seen = runs(image, 10, 0, 96, pen);
    QVERIFY(seen.size() > pattern.size());
    for (std::size_t i = 0; i + 1 < seen.size(); ++i)
        QCOMPARE(seen[i], pattern[i % pattern.size()]);
    // Nothing spills into the rows beside it.
    for (int x = 0; x < 100; ++x) {
        QCOMPARE(qAlpha(image.pixel(x, 9)), 0);
        QCOMPARE(qAlpha(image.pixel(x, 11)), 0);
    }
}


// A tick of about a pixel, as charts draw them beside an axis, lights the
// pixel its start rounds to and leaves out the one its end rounds to, as on
// the device the picture was made for, wherever its ends fall between
// pixel edges (16 logical units to a pixel here).
void TestMetafileRaster::shortHairlinesKeepTheirPixel_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("y");
    for (int start : {775, 780, 790, 800, 807})
        for (int length : {16, 17})
            for (int y : {160, 163, 166})
                QTest::addRow("from %d, %d long, at %d", start, length, y) << start << length << y;
}

void TestMetafileRaster::shortHairlinesKeepTheirPixel() {
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, y);
    const QRgb pen = qRgb(0, 0, 0);
    EmfBuilder b(2540, 2540, 8);
    b.record(SetMapMode, {8}).record(SetWindowExtEx, {1600, 1600}).record(SetViewportExtEx, {100, 100});
    // An inside-frame pen about a pixel wide, as chart programs write.
    b.record(CreatePen, {1, 6, 17, 0, ref(pen)}).record(SelectObject, {1});
    b.record(MoveToEx, {std::uint32_t(start), std::uint32_t(y)});
    b.record(LineTo, {std::uint32_t(start - length), std::uint32_t(y)});
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    const int row = qRound(y / 16.0);
    const int first = qRound(start / 16.0), end = qRound((start - length) / 16.0);
    QCOMPARE(image.pixel(first, row), opaque(pen));
    if (end != first)
        QVERIFY(image.pixel(end, row) != opaque(pen));
    for (int x = 0; x < 100; ++x)
        for (int other : {row - 1, row + 1})
            QVERIFY(image.pixel(x, other) != opaque(pen));
}

QTEST_MAIN(TestMetafileRaster)
#include "test_metafile_raster.moc"
