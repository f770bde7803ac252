// WMF playback, each behaviour pinned with a small metafile built record
// by record.
#include "platform/pictures/metafile.h"
#include "platform/pictures/wmf_parser.h"
#include "platform/pictures/wmf_player.h"
#include "test_metafile_builder.h"

#include <QFontMetricsF>
#include <QtTest>

using namespace gb;
using gb::test::WmfBuilder;

namespace {

enum : std::uint16_t {
    SaveDc = 0x001E,
    RestoreDc = 0x0127,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DeleteObject = 0x01F0,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    CreatePen = 0x02FA,
    CreateBrush = 0x02FC,
    Polygon = 0x0324,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Rectangle = 0x041B,
    TextOut = 0x0521,
    Escape = 0x0626,
};

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0);

// A solid brush record for an RGB colour.
std::vector<int> solidBrush(QRgb c) {
    const std::uint32_t ref = std::uint32_t(qRed(c)) | (std::uint32_t(qGreen(c)) << 8) | (std::uint32_t(qBlue(c)) << 16);
    return {0, int(ref & 0xFFFF), int(ref >> 16), 0};
}

// Starts a 100 x 100 picture whose window equals the frame, with a null
// pen selected in slot 0 so fills have exact edges.
WmfBuilder canvas100() {
    WmfBuilder b;
    b.record(SetWindowOrg, {0, 0}).record(SetWindowExt, {100, 100});
    b.record(CreatePen, {5, 0, 0, 0, 0}).record(SelectObject, {0});
    return b;
}

QImage render(const QByteArray& bytes, QSize size = QSize(100, 100)) {
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    if (!picture)
        return QImage();
    return (*picture)->render(size).convertToFormat(QImage::Format_ARGB32);
}

QRgb at(const QImage& image, QPoint p) {
    return image.pixel(p);
}

bool isClear(const QImage& image, QPoint p) {
    return qAlpha(image.pixel(p)) == 0;
}

} // namespace

class TestWmf : public QObject {
    Q_OBJECT

private slots:
    void naturalSizeFromPlaceableHeader_data();
    void naturalSizeFromPlaceableHeader();
    void naturalSizeWithoutPlaceableHeader_data();
    void naturalSizeWithoutPlaceableHeader();
    void windowMapsOntoFrame_data();
    void windowMapsOntoFrame();
    void saveAndRestore_data();
    void saveAndRestore();
    void objectTableReusesFreedSlots();
    void clipping_data();
    void clipping();
    void textAlignment_data();
    void textAlignment();
    void damagedRecords_data();
    void damagedRecords();
    void escapeRecordsAreInert();
    void stretchedPlaybackStaysSharp();
};

// The placeable header's box and units per inch give the natural size in twips.
void TestWmf::naturalSizeFromPlaceableHeader_data() {
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("unitsPerInch");
    QTest::addColumn<QSize>("twips");
    QTest::newRow("one inch square at 1440") << 1440 << 1440 << 1440 << QSize(1440, 1440);
    QTest::newRow("96 per inch") << 96 << 48 << 96 << QSize(1440, 720);
    QTest::newRow("1000 per inch") << 2000 << 500 << 1000 << QSize(2880, 720);
}

void TestWmf::naturalSizeFromPlaceableHeader() {
    QFETCH(int, right);
    QFETCH(int, bottom);
    QFETCH(int, unitsPerInch);
    QFETCH(QSize, twips);
    WmfBuilder b;
    b.record(CreateBrush, solidBrush(kRed)).record(SelectObject, {0}).record(Rectangle, {bottom, right, 0, 0});
    const Expected<PicturePtr> picture = decodeMetafile(b.bytes(true, 0, 0, right, bottom, unitsPerInch));
    QVERIFY2(picture.ok(), qPrintable(picture.reason()));
    QCOMPARE((*picture)->naturalSizeTwips(15), twips);
    QCOMPARE((*picture)->pixelSize(), QSize(twips.width() / 15, twips.height() / 15));
}

// Without a placeable header the first window extent is the picture's size in pixels (15 twips each), whatever its direction; with no window the drawing's own extent in pixels is.
void TestWmf::naturalSizeWithoutPlaceableHeader_data() {
    QTest::addColumn<std::vector<int>>("windowExt"); // y, x as the record stores them; empty for none
    QTest::addColumn<QSize>("twips");
    QTest::newRow("324 x 252 window") << std::vector<int>{252, 324} << QSize(324 * 15, 252 * 15);
    QTest::newRow("y axis up") << std::vector<int>{-252, 324} << QSize(324 * 15, 252 * 15);
    QTest::newRow("both axes flipped") << std::vector<int>{-1440, -2880} << QSize(2880 * 15, 1440 * 15);
    QTest::newRow("no window: what the drawing covers") << std::vector<int>{} << QSize(60 * 15, 40 * 15);
}

void TestWmf::naturalSizeWithoutPlaceableHeader() {
    QFETCH(std::vector<int>, windowExt);
    QFETCH(QSize, twips);
    WmfBuilder c;
    c.record(CreatePen, {5, 0, 0, 0, 0}).record(SelectObject, {0}); // null pen: the drawing is exactly 60 x 40
    c.record(SetWindowOrg, {0, 0});
    if (!windowExt.empty())
        c.record(SetWindowExt, windowExt);
    c.record(Rectangle, {40, 60, 0, 0});
    const Expected<PicturePtr> picture = decodeMetafile(c.bytes(false));
    QVERIFY2(picture.ok(), qPrintable(picture.reason()));
    QCOMPARE((*picture)->naturalSizeTwips(15), twips);
    QCOMPARE((*picture)->pixelSize(), QSize(twips.width() / 15, twips.height() / 15));
}

// The records' window (origin, extent, either direction) maps onto the frame.
void TestWmf::windowMapsOntoFrame_data() {
    QTest::addColumn<QPoint>("org");
    QTest::addColumn<QPoint>("ext");
    QTest::addColumn<QRect>("rect"); // logical left, top, right, bottom as a QRect of corners
    QTest::addColumn<QPoint>("red");
    QTest::addColumn<QPoint>("clear");
    QTest::newRow("identity") << QPoint(0, 0) << QPoint(100, 100) << QRect(QPoint(50, 0), QPoint(100, 50))
                              << QPoint(75, 25) << QPoint(25, 75);
    QTest::newRow("y up") << QPoint(0, 100) << QPoint(100, -100) << QRect(QPoint(50, 0), QPoint(100, 50))
                          << QPoint(75, 75) << QPoint(75, 25);
    QTest::newRow("x mirrored") << QPoint(100, 0) << QPoint(-100, 100) << QRect(QPoint(50, 0), QPoint(100, 50))
                                << QPoint(25, 25) << QPoint(75, 25);
    QTest::newRow("origin moved") << QPoint(-50, -50) << QPoint(100, 100) << QRect(QPoint(0, -50), QPoint(50, 0))
                                  << QPoint(75, 25) << QPoint(25, 75);
    QTest::newRow("window twice the frame") << QPoint(0, 0) << QPoint(200, 200)
                                            << QRect(QPoint(100, 0), QPoint(200, 100)) << QPoint(75, 25)
                                            << QPoint(25, 25);
}

void TestWmf::windowMapsOntoFrame() {
    QFETCH(QPoint, org);
    QFETCH(QPoint, ext);
    QFETCH(QRect, rect);
    QFETCH(QPoint, red);
    QFETCH(QPoint, clear);
    WmfBuilder b;
    b.record(CreatePen, {5, 0, 0, 0, 0}).record(SelectObject, {0});
    b.record(SetWindowOrg, {org.y(), org.x()}).record(SetWindowExt, {ext.y(), ext.x()});
    b.record(CreateBrush, solidBrush(kRed)).record(SelectObject, {1});
    b.record(Rectangle, {rect.bottom() + 1, rect.right() + 1, rect.top(), rect.left()});
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    QCOMPARE(at(image, red), kRed | 0xFF000000);
    QVERIFY(isClear(image, clear));
}

// RestoreDC brings back the brush of the save it names (relative or absolute); a save that does not exist changes nothing.
void TestWmf::saveAndRestore_data() {
    QTest::addColumn<std::vector<int>>("steps"); // >0 select slot, 0 save, <0 restore with -value-100 as argument
    QTest::addColumn<QRgb>("expected");
    // Slots: 1 red, 2 blue, 3 green.
    QTest::newRow("restore previous") << std::vector<int>{2, 0, 1, -99} << kBlue;
    QTest::newRow("restore two back") << std::vector<int>{2, 0, 1, 0, 3, -98} << kBlue;
    QTest::newRow("restore by number") << std::vector<int>{3, 0, 1, 0, 2, -101} << kGreen;
    QTest::newRow("restore beyond the saves") << std::vector<int>{2, 0, 1, -95} << kRed;
    QTest::newRow("restore with nothing saved") << std::vector<int>{1, -99} << kRed;
}

void TestWmf::saveAndRestore() {
    QFETCH(std::vector<int>, steps);
    QFETCH(QRgb, expected);
    WmfBuilder b = canvas100();
    b.record(CreateBrush, solidBrush(kRed)).record(CreateBrush, solidBrush(kBlue)).record(CreateBrush, solidBrush(kGreen));
    for (int s : steps) {
        if (s > 0)
            b.record(SelectObject, {s});
        else if (s == 0)
            b.record(SaveDc, {});
        else
            b.record(RestoreDc, {-s - 100});
    }
    b.record(Rectangle, {100, 100, 0, 0});
    const QImage image = render(b.bytes());
    QCOMPARE(at(image, QPoint(50, 50)), expected | 0xFF000000);
}

// A new object takes the lowest free slot, and selecting an index outside the table is ignored.
void TestWmf::objectTableReusesFreedSlots() {
    WmfBuilder b = canvas100();
    b.record(CreateBrush, solidBrush(kRed))    // slot 1
        .record(CreateBrush, solidBrush(kBlue)) // slot 2
        .record(DeleteObject, {1})
        .record(CreateBrush, solidBrush(kGreen)) // slot 1 again
        .record(SelectObject, {1})
        .record(SelectObject, {400})
        .record(SelectObject, {-1})
        .record(Rectangle, {100, 100, 0, 0});
    const QImage image = render(b.bytes());
    QCOMPARE(at(image, QPoint(50, 50)), kGreen | 0xFF000000);
}

// IntersectClipRect and ExcludeClipRect limit painting; RestoreDC brings the old clip back.
void TestWmf::clipping_data() {
    QTest::addColumn<std::vector<std::vector<int>>>("records"); // function, params...
    QTest::addColumn<QPoint>("red");
    QTest::addColumn<QPoint>("clear");
    QTest::newRow("intersect") << std::vector<std::vector<int>>{{IntersectClipRect, 100, 50, 0, 0}}
                               << QPoint(25, 50) << QPoint(75, 50);
    QTest::newRow("exclude") << std::vector<std::vector<int>>{{ExcludeClipRect, 75, 75, 25, 25}}
                             << QPoint(10, 10) << QPoint(50, 50);
    QTest::newRow("two intersections")
        << std::vector<std::vector<int>>{{IntersectClipRect, 100, 50, 0, 0}, {IntersectClipRect, 50, 100, 0, 0}}
        << QPoint(25, 25) << QPoint(25, 75);
    QTest::newRow("restored clip")
        << std::vector<std::vector<int>>{{ExcludeClipRect, 100, 100, 50, 0}, {SaveDc}, {IntersectClipRect, 10, 10, 0, 0}, {RestoreDc, -1}}
        << QPoint(25, 25) << QPoint(75, 75);
}

void TestWmf::clipping() {
    QFETCH(std::vector<std::vector<int>>, records);
    QFETCH(QPoint, red);
    QFETCH(QPoint, clear);
    WmfBuilder b = canvas100();
    b.record(CreateBrush, solidBrush(kRed)).record(SelectObject, {1});
    for (const auto& r : records)
        b.record(std::uint16_t(r[0]), std::vector<int>(r.begin() + 1, r.end()));
    b.record(Rectangle, {100, 100, 0, 0});
    const QImage image = render(b.bytes());
    QCOMPARE(at(image, red), kRed | 0xFF000000);
    QVERIFY(isClear(image, clear));
}

// The text alignment flags place the reference point at the left, right or centre and at the top, baseline or bottom.
void TestWmf::textAlignment_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<double>("alongWidth"); // origin.x = x + alongWidth * width
    QTest::addColumn<int>("vertical");      // 0 top, 1 baseline, 2 bottom
    QTest::newRow("left top") << 0 << 0.0 << 0;
    QTest::newRow("right top") << 2 << -1.0 << 0;
    QTest::newRow("center top") << 6 << -0.5 << 0;
    QTest::newRow("left baseline") << 24 << 0.0 << 1;
    QTest::newRow("right bottom") << 10 << -1.0 << 2;
    QTest::newRow("center baseline") << 30 << -0.5 << 1;
}

void TestWmf::textAlignment() {
    QFETCH(int, align);
    QFETCH(double, alongWidth);
    QFETCH(int, vertical);
    WmfBuilder b = canvas100();
    b.record(SetTextAlign, {align});
    b.record(TextOut, {2, 'H' | ('i' << 8), 50, 40}); // "Hi" at x 40, y 50
    const QByteArray bytes = b.bytes();
    const auto span = metafile::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    const Expected<metafile::WmfFile> file = metafile::parseWmf(span);
    QVERIFY(file.ok());
    const auto frame = metafile::wmfFrame(*file, span);
    QVERIFY(frame.has_value());
    test::RecordingCanvas canvas;
    metafile::Budget budget;
    metafile::playWmf(*file, span, *frame, canvas, QTransform(), budget);
    QCOMPARE(canvas.texts.size(), std::size_t(1));
    const metafile::TextItem& item = canvas.texts[0];
    QCOMPARE(item.text, QStringLiteral("Hi"));
    const double width = metafile::textWidth(item);
    QVERIFY(width > 1);
    const QFontMetricsF fm(item.font);
    QVERIFY(std::abs(item.origin.x() - (40 + alongWidth * width)) < 0.01);
    const double y = vertical == 0 ? 50 + fm.ascent() : vertical == 1 ? 50 : 50 - fm.descent();
    QVERIFY2(std::abs(item.origin.y() - y) < 0.01, qPrintable(QString::number(item.origin.y())));
}

// Damaged records are skipped or end the list; what came before still draws, and nothing reads past the data.
void TestWmf::damagedRecords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("redDrawn");

    auto withRect = [] {
        WmfBuilder b = canvas100();
        b.record(CreateBrush, solidBrush(kRed)).record(SelectObject, {1}).record(Rectangle, {100, 100, 0, 0});
        return b;
    };
    {
        WmfBuilder b = withRect();
        b.record(Polygon, {30000, 1, 2, 3, 4});
        QTest::newRow("polygon count beyond its record") << b.bytes() << true << true;
    }
    {
        WmfBuilder b = withRect();
        b.record(Polygon, {-5, 1, 2});
        QTest::newRow("negative point count") << b.bytes() << true << true;
    }
    {
        QByteArray bytes = withRect().bytes();
        bytes.chop(6); // the end record
        bytes.append(QByteArray::fromHex("ffffff7f2403")); // a record claiming 4 GB
        QTest::newRow("record longer than the file") << bytes << true << true;
    }
    {
        QByteArray bytes = withRect().bytes();
        bytes.chop(6);
        bytes.append(QByteArray::fromHex("010000002403")); // a record shorter than its own header
        QTest::newRow("record of one word") << bytes << true << true;
    }
    {
        WmfBuilder b = canvas100();
        b.record(CreateBrush, {0}).record(SelectObject, {1}).record(Rectangle, {100});
        QTest::newRow("records missing parameters") << b.bytes() << true << false;
    }
    QTest::newRow("header only") << QByteArray::fromHex("0100090000030000000000000000000000000000") << false << false;
    QTest::newRow("wrong header size") << QByteArray::fromHex("01000a000003000000000000000000000000") << false << false;
    {
        QByteArray bytes = withRect().bytes();
        QTest::newRow("cut inside the header") << bytes.left(30) << false << false;
    }
}

void TestWmf::damagedRecords() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(bool, redDrawn);
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    QCOMPARE(picture.ok(), loads);
    if (!loads) {
        QVERIFY(!picture.reason().isEmpty());
        return;
    }
    const QImage image = (*picture)->render(QSize(100, 100)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.pixel(50, 50) == (kRed | 0xFF000000), redDrawn);
}

// Escape records (an abort procedure among them) are data, never acted on; drawing goes on after them.
void TestWmf::escapeRecordsAreInert() {
    WmfBuilder b = canvas100();
    b.record(Escape, {9, 4, 0x1234, 0x5678}); // SETABORTPROC with a "procedure address"
    b.record(Escape, {0x0F, 60000});          // a length far beyond the record
    b.record(CreateBrush, solidBrush(kBlue)).record(SelectObject, {1}).record(Rectangle, {100, 100, 0, 0});
    const QImage image = render(b.bytes());
    QCOMPARE(at(image, QPoint(50, 50)), kBlue | 0xFF000000);
}

// A picture drawn ten times its natural size is played afresh, so its edges stay one pixel sharp.
void TestWmf::stretchedPlaybackStaysSharp() {
    WmfBuilder b = canvas100();
    b.record(CreateBrush, solidBrush(kRed)).record(SelectObject, {1}).record(Rectangle, {100, 50, 0, 0});
    const QImage image = render(b.bytes(), QSize(1000, 1000));
    QCOMPARE(at(image, QPoint(498, 500)), kRed | 0xFF000000);
    QVERIFY(isClear(image, QPoint(502, 500)));
}

QTEST_MAIN(TestWmf)
#include "test_wmf.moc"
