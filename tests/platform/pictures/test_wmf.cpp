// WMF playback, each behaviour pinned with a small metafile built record
// by record.
#include "platform/pictures/metafile.h"
#include "platform/pictures/wmf_parser.h"
#include "platform/pictures/wmf_player.h"
#include "test_metafile_builder.h"

#include <QFontMetricsF>
#include <QPainter>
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
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    FillRegion = 0x0228,
    FrameRegion = 0x0429,
    CreateRegion = 0x06FF,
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

// A region record's parameters: the region header (bounding box from the
// scans), then each scan as its count, top, bottom, left/right pairs and
// the count again. A scan is {top, bottom, left, right, left, right...}.
std::vector<int> regionRecord(const std::vector<std::vector<int>>& scans) {
    std::vector<int> body;
    int left = 32767, top = 32767, right = -32768, bottom = -32768, maxScan = 0;
    for (const auto& scan : scans) {
        const int count = int(scan.size()) - 2;
        body.push_back(count);
        body.insert(body.end(), scan.begin(), scan.end());
        body.push_back(count);
        maxScan = std::max(maxScan, count);
        top = std::min(top, scan[0]);
        bottom = std::max(bottom, scan[1]);
        for (std::size_t i = 2; i < scan.size(); ++i) {
            left = std::min(left, scan[i]);
            right = std::max(right, scan[i]);
        }
    }
    std::vector<int> out{0, 6, 0, 0, int(22 + 2 * body.size()), int(scans.size()), maxScan, left, top, right, bottom};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Two bands low in a 10000-unit picture: 7000-7500 from x 1000 to 3000,
// 7500-8000 from 1000 to 3000 and from 5000 to 6000.
std::vector<int> lowBandsRegion() {
    return regionRecord({{7000, 7500, 1000, 3000}, {7500, 8000, 1000, 3000, 5000, 6000}});
}

// A 10000-unit picture with a null pen in slot 0 and a red brush in slot 1,
// both selected.
WmfBuilder canvas10000() {
    WmfBuilder b;
    b.record(SetWindowOrg, {0, 0}).record(SetWindowExt, {10000, 10000});
    b.record(CreatePen, {5, 0, 0, 0, 0}).record(SelectObject, {0});
    b.record(CreateBrush, solidBrush(kRed)).record(SelectObject, {1});
    return b;
}

QImage render10000(const WmfBuilder& b) {
    return render(b.bytes(true, 0, 0, 10000, 10000, 1440));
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
    void regionFillCoversOnlyItsScans_data();
    void regionFillCoversOnlyItsScans();
    void damagedRegionsDrawNothing_data();
    void damagedRegionsDrawNothing();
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

// Filling or painting a region covers its scans and nothing else; a frame keeps to the region's edges; inverting touches only the scans.
void TestWmf::regionFillCoversOnlyItsScans_data() {
    QTest::addColumn<std::vector<int>>("record"); // function, params... (region in slot 2)
    QTest::addColumn<QRgb>("inside");            // colour at the inside points
    QTest::addColumn<std::vector<QPoint>>("insidePoints");
    QTest::addColumn<std::vector<QPoint>>("clearPoints");
    const std::vector<QPoint> bands{{20, 72}, {20, 78}, {55, 78}};
    const std::vector<QPoint> outside{{55, 72}, {40, 78}, {20, 50}, {20, 20}, {20, 90}, {55, 50}};
    QTest::newRow("fill") << std::vector<int>{FillRegion, 2, 1} << kRed << bands << outside;
    QTest::newRow("paint") << std::vector<int>{PaintRegion, 2} << kRed << bands << outside;
    std::vector<QPoint> frameClear = outside;
    frameClear.push_back({20, 75}); // well inside the region, away from its edges
    QTest::newRow("frame") << std::vector<int>{FrameRegion, 2, 1, 100, 100} << kRed
                           << std::vector<QPoint>{{10, 75}, {20, 70}, {59, 78}} << frameClear;
    QTest::newRow("invert") << std::vector<int>{InvertRegion, 2} << qRgb(255, 255, 255) << bands << outside;
}

void TestWmf::regionFillCoversOnlyItsScans() {
    QFETCH(std::vector<int>, record);
    QFETCH(QRgb, inside);
    QFETCH(std::vector<QPoint>, insidePoints);
    QFETCH(std::vector<QPoint>, clearPoints);
    WmfBuilder b = canvas10000();
    b.record(CreateRegion, lowBandsRegion());
    b.record(std::uint16_t(record[0]), std::vector<int>(record.begin() + 1, record.end()));
    const Expected<PicturePtr> picture = decodeMetafile(b.bytes(true, 0, 0, 10000, 10000, 1440));
    QVERIFY2(picture.ok(), qPrintable(picture.reason()));
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(inside == kRed ? Qt::transparent : Qt::black);
    {
        QPainter painter(&image);
        const QRectF whole(0, 0, 100, 100);
        (*picture)->draw(painter, whole, whole);
    }
    for (const QPoint& p : insidePoints)
        QVERIFY2(image.pixel(p) == (inside | 0xFF000000), qPrintable(QStringLiteral("(%1, %2) %3").arg(p.x()).arg(p.y()).arg(image.pixel(p), 0, 16)));
    for (const QPoint& p : clearPoints)
        QVERIFY2((image.pixel(p) & 0xFFFFFF) == 0, qPrintable(QStringLiteral("(%1, %2) %3").arg(p.x()).arg(p.y()).arg(image.pixel(p), 0, 16)));
}

// A region whose scans do not add up (odd count, counts that differ, a scan past the record, no scans at all) is ignored: nothing is filled, and later objects keep their slots.
void TestWmf::damagedRegionsDrawNothing_data() {
    QTest::addColumn<std::vector<int>>("region");
    std::vector<int> odd = regionRecord({{7000, 8000, 1000, 3000}});
    odd[11] = 3;
    odd[16] = 3;
    QTest::newRow("odd count") << odd;
    std::vector<int> mismatch = regionRecord({{7000, 8000, 1000, 3000}});
    mismatch[16] = 4;
    QTest::newRow("counts differ") << mismatch;
    std::vector<int> tooMany = regionRecord({{7000, 8000, 1000, 3000}});
    tooMany[5] = 2;
    QTest::newRow("more scans than the record holds") << tooMany;
    std::vector<int> longScan = regionRecord({{7000, 8000, 1000, 3000}});
    longScan[11] = 400;
    QTest::newRow("scan longer than the record") << longScan;
    std::vector<int> none{0, 6, 0, 0, 22, 0, 0, 0, 0, 10000, 10000};
    QTest::newRow("no scans") << none;
    QTest::newRow("cut inside the header") << std::vector<int>{0, 6, 0, 0, 22, 1};
}

void TestWmf::damagedRegionsDrawNothing() {
    QFETCH(std::vector<int>, region);
    WmfBuilder b = canvas10000();
    b.record(CreateRegion, region);
    b.record(FillRegion, {2, 1}).record(PaintRegion, {2});
    b.record(CreateBrush, solidBrush(kBlue)).record(SelectObject, {3}).record(Rectangle, {1000, 1000, 0, 0});
    const QImage image = render10000(b);
    QVERIFY(!image.isNull());
    QCOMPARE(at(image, QPoint(5, 5)), kBlue | 0xFF000000);
    for (const QPoint p : {QPoint(20, 75), QPoint(50, 50), QPoint(90, 90)})
        QVERIFY(isClear(image, p));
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
