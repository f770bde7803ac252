// EMF playback, each behaviour pinned with a small enhanced metafile
// built record by record (reference device: 100 pixels per inch, frame
// one inch square unless a test says otherwise).
#include "platform/pictures/emf_parser.h"
#include "platform/pictures/emf_player.h"
#include "platform/pictures/metafile.h"
#include "test_metafile_builder.h"

#include <QtTest>

using namespace gb;
using gb::test::EmfBuilder;

namespace {

enum : std::uint32_t {
    Polyline16 = 87,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    SetMapMode = 17,
    MoveToEx = 27,
    IntersectClipRect = 30,
    SaveDc = 33,
    RestoreDc = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    Rectangle = 43,
    LineTo = 54,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    SelectClipPath = 67,
    FillRgn = 71,
    FrameRgn = 72,
    InvertRgn = 73,
    PaintRgn = 74,
    ExtSelectClipRgn = 75,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutW = 84,
};

constexpr std::uint32_t kNullPen = 0x80000008u, kNullBrush = 0x80000005u;
const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

std::uint32_t ref(QRgb c) {
    return std::uint32_t(qRed(c)) | (std::uint32_t(qGreen(c)) << 8) | (std::uint32_t(qBlue(c)) << 16);
}

// A builder with the null pen selected and a red brush in slot 1, selected.
EmfBuilder redCanvas(std::uint32_t handles = 8) {
    EmfBuilder b(2540, 2540, handles);
    b.record(SelectObject, {kNullPen});
    b.record(CreateBrushIndirect, {1, 0, ref(kRed), 0}).record(SelectObject, {1});
    return b;
}

EmfBuilder& rect(EmfBuilder& b, int l, int t, int r, int bottom) {
    return b.record(Rectangle, {EmfBuilder::i(l), EmfBuilder::i(t), EmfBuilder::i(r), EmfBuilder::i(bottom)});
}

QImage render(const QByteArray& bytes, QSize size = QSize(100, 100)) {
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    if (!picture)
        return QImage();
    return (*picture)->render(size).convertToFormat(QImage::Format_ARGB32);
}

bool isRed(const QImage& image, QPoint p) {
    return image.pixel(p) == (kRed | 0xFF000000);
}

bool isClear(const QImage& image, QPoint p) {
    return qAlpha(image.pixel(p)) == 0;
}

// Region data: the 32-byte header, then the rectangles (left, top, right,
// bottom). `headerSize` and `type` may be spoiled to damage it.
QByteArray regionData(const std::vector<QRect>& rects, std::uint32_t headerSize = 32, std::uint32_t type = 1) {
    QByteArray data;
    for (std::uint32_t v : {headerSize, type, std::uint32_t(rects.size()), std::uint32_t(rects.size() * 16), 0u, 0u, 0u, 0u})
        EmfBuilder::append32(data, v);
    for (const QRect& r : rects)
        for (int v : {r.left(), r.top(), r.right() + 1, r.bottom() + 1})
            EmfBuilder::append32(data, EmfBuilder::i(v));
    return data;
}

} // namespace

class TestEmf : public QObject {
    Q_OBJECT

private slots:
    void naturalSizeFromFrame_data();
    void naturalSizeFromFrame();
    void mappingModes_data();
    void mappingModes();
    void worldTransforms_data();
    void worldTransforms();
    void pathsFillAndClip_data();
    void pathsFillAndClip();
    void clipRegionsAndSaveRestore_data();
    void clipRegionsAndSaveRestore();
    void regionRecordsCoverOnlyTheirRectangles_data();
    void regionRecordsCoverOnlyTheirRectangles();
    void handlesAreChecked();
    void pointCountsAreChecked_data();
    void pointCountsAreChecked();
    void damagedHeadersAreRefused_data();
    void damagedHeadersAreRefused();
    void stretchDibitsDrawsTheBitmap();
    void emfPlusOnlyIsRefusedDualIsDrawn();
    void textUsesAdvancesAndEscapement();
};

// The header's frame (0.01 mm) gives the natural size in twips.
void TestEmf::naturalSizeFromFrame_data() {
    QTest::addColumn<int>("frameRight");
    QTest::addColumn<int>("frameBottom");
    QTest::addColumn<QSize>("twips");
    QTest::newRow("one inch") << 2540 << 2540 << QSize(1440, 1440);
    QTest::newRow("two by half an inch") << 5080 << 1270 << QSize(2880, 720);
    QTest::newRow("ten centimetres") << 10000 << 10000 << QSize(5669, 5669);
}

void TestEmf::naturalSizeFromFrame() {
    QFETCH(int, frameRight);
    QFETCH(int, frameBottom);
    QFETCH(QSize, twips);
    EmfBuilder b(frameRight, frameBottom);
    const Expected<PicturePtr> picture = decodeMetafile(b.bytes());
    QVERIFY2(picture.ok(), qPrintable(picture.reason()));
    QCOMPARE((*picture)->naturalSizeTwips(15), twips);
}

// Mapping modes, window and viewport place a rectangle where GDI would.
void TestEmf::mappingModes_data() {
    QTest::addColumn<std::vector<std::vector<std::uint32_t>>>("setup");
    QTest::addColumn<QRect>("rect"); // corners as given to Rectangle
    QTest::addColumn<QPoint>("red");
    QTest::addColumn<QPoint>("clear");
    using R = std::vector<std::vector<std::uint32_t>>;
    auto i = EmfBuilder::i;
    QTest::newRow("text") << R{} << QRect(QPoint(50, 0), QPoint(100, 50)) << QPoint(75, 25) << QPoint(25, 75);
    // 0.1 mm units, y up: 127 units are 50 pixels.
    QTest::newRow("lometric") << R{{SetMapMode, 2}} << QRect(QPoint(0, 0), QPoint(127, -127)) << QPoint(25, 25)
                              << QPoint(75, 75);
    QTest::newRow("himetric with origin")
        << R{{SetMapMode, 3}, {SetViewportOrgEx, 0, 100}} << QRect(QPoint(0, 0), QPoint(1270, 1270))
        << QPoint(25, 75) << QPoint(25, 25);
    QTest::newRow("anisotropic") << R{{SetMapMode, 8}, {SetWindowExtEx, 10, 10}, {SetViewportExtEx, 100, 100}}
                                 << QRect(QPoint(5, 0), QPoint(10, 5)) << QPoint(75, 25) << QPoint(25, 25);
    QTest::newRow("anisotropic window origin")
        << R{{SetMapMode, 8}, {SetWindowOrgEx, i(-10), i(-10)}, {SetWindowExtEx, 20, 20}, {SetViewportExtEx, 100, 100}}
        << QRect(QPoint(0, 0), QPoint(10, 10)) << QPoint(75, 75) << QPoint(25, 25);
    QTest::newRow("isotropic") << R{{SetMapMode, 7}, {SetWindowExtEx, 10, 20}, {SetViewportExtEx, 100, 100}}
                               << QRect(QPoint(0, 0), QPoint(10, 10)) << QPoint(25, 25) << QPoint(75, 25);
    QTest::newRow("extents ignored in text mode") << R{{SetWindowExtEx, 10, 10}, {SetViewportExtEx, 100, 100}}
                                                  << QRect(QPoint(0, 0), QPoint(10, 10)) << QPoint(5, 5)
                                                  << QPoint(50, 50);
}

void TestEmf::mappingModes() {
    QFETCH(std::vector<std::vector<std::uint32_t>>, setup);
    QFETCH(QRect, rect);
    QFETCH(QPoint, red);
    QFETCH(QPoint, clear);
    EmfBuilder b = redCanvas();
    for (const auto& r : setup) {
        QByteArray body;
        for (std::size_t k = 1; k < r.size(); ++k)
            EmfBuilder::append32(body, r[k]);
        b.raw(r[0], body);
    }
    ::rect(b, rect.left(), rect.top(), rect.right(), rect.bottom());
    const QImage image = render(b.bytes());
    QVERIFY(isRed(image, red));
    QVERIFY(isClear(image, clear));
}

// SetWorldTransform and ModifyWorldTransform (identity, left and right multiplication) move what follows.
void TestEmf::worldTransforms_data() {
    QTest::addColumn<std::vector<std::vector<float>>>("transforms"); // mode (0 = set), m11 m12 m21 m22 dx dy
    QTest::addColumn<QPoint>("red");
    QTest::addColumn<QPoint>("clear");
    using T = std::vector<std::vector<float>>;
    // The rectangle drawn is (0,0)-(20,20).
    QTest::newRow("set scale and move") << T{{0, 2, 0, 0, 2, 10, 0}} << QPoint(30, 20) << QPoint(5, 20);
    QTest::newRow("reset to identity") << T{{0, 2, 0, 0, 2, 10, 0}, {1, 1, 0, 0, 1, 0, 0}} << QPoint(10, 10)
                                       << QPoint(30, 30);
    // Left multiplication applies the new transform first: scale, then move.
    QTest::newRow("left multiply") << T{{0, 1, 0, 0, 1, 50, 50}, {2, 2, 0, 0, 2, 0, 0}} << QPoint(85, 85)
                                   << QPoint(55, 45);
    // Right multiplication applies it last: move, then scale.
    QTest::newRow("right multiply") << T{{0, 1, 0, 0, 1, 10, 10}, {3, 2, 0, 0, 2, 0, 0}} << QPoint(50, 50)
                                    << QPoint(15, 15);
}

void TestEmf::worldTransforms() {
    QFETCH(std::vector<std::vector<float>>, transforms);
    QFETCH(QPoint, red);
    QFETCH(QPoint, clear);
    EmfBuilder b = redCanvas();
    for (const auto& t : transforms) {
        QByteArray body;
        for (std::size_t k = 1; k < 7; ++k)
            EmfBuilder::append32(body, EmfBuilder::f(t[k]));
        if (t[0] == 0) {
            b.raw(SetWorldTransform, body);
        } else {
            EmfBuilder::append32(body, std::uint32_t(t[0]));
            b.raw(ModifyWorldTransform, body);
        }
    }
    rect(b, 0, 0, 20, 20);
    const QImage image = render(b.bytes());
    QVERIFY(isRed(image, red));
    QVERIFY(isClear(image, clear));
}

// A path filled, or selected as clip, covers the figure drawn between BeginPath and EndPath.
void TestEmf::pathsFillAndClip_data() {
    QTest::addColumn<bool>("asClip");
    QTest::newRow("fill") << false;
    QTest::newRow("clip") << true;
}

void TestEmf::pathsFillAndClip() {
    QFETCH(bool, asClip);
    EmfBuilder b = redCanvas();
    b.record(BeginPath, {}).record(MoveToEx, {0, 0}).record(LineTo, {100, 0}).record(LineTo, {0, 100});
    b.record(CloseFigure, {}).record(EndPath, {});
    if (asClip) {
        b.record(SelectClipPath, {5});
        rect(b, 0, 0, 100, 100);
    } else {
        b.record(FillPath, {0, 0, 100, 100});
    }
    const QImage image = render(b.bytes());
    QVERIFY(isRed(image, QPoint(20, 20)));
    QVERIFY(isClear(image, QPoint(80, 80)));
}

// Clip regions in device units combine with the clip; SaveDC/RestoreDC keep and bring back the clip.
void TestEmf::clipRegionsAndSaveRestore_data() {
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("rightHalfRed");
    QTest::newRow("region applies") << false << false;
    QTest::newRow("restored before drawing") << true << true;
}

void TestEmf::clipRegionsAndSaveRestore() {
    QFETCH(bool, restore);
    QFETCH(bool, rightHalfRed);
    EmfBuilder b = redCanvas();
    b.record(SaveDc, {});
    QByteArray region;
    EmfBuilder::append32(region, 48); // region data size
    EmfBuilder::append32(region, 5);  // RGN_COPY
    for (std::uint32_t v : {32u, 1u, 1u, 16u, 0u, 0u, 50u, 100u, 0u, 0u, 50u, 100u})
        EmfBuilder::append32(region, v);
    b.raw(ExtSelectClipRgn, region);
    if (restore)
        b.record(RestoreDc, {EmfBuilder::i(-1)});
    rect(b, 0, 0, 100, 100);
    const QImage image = render(b.bytes());
    QVERIFY(isRed(image, QPoint(25, 50)));
    QCOMPARE(isRed(image, QPoint(75, 50)), rightHalfRed);
    QCOMPARE(isClear(image, QPoint(75, 50)), !rightHalfRed);
}

// Region records fill, paint, frame (as wide as the record says) and invert only their rectangles; damaged region data draws nothing.
void TestEmf::regionRecordsCoverOnlyTheirRectangles_data() {
    QTest::addColumn<std::uint32_t>("type");
    QTest::addColumn<QByteArray>("region");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<std::vector<QPoint>>("painted");
    QTest::addColumn<std::vector<QPoint>>("clear");
    const std::vector<QRect> two{QRect(QPoint(10, 10), QPoint(29, 19)), QRect(QPoint(50, 60), QPoint(59, 79))};
    const QByteArray good = regionData(two);
    const std::vector<QPoint> inside{{20, 15}, {55, 70}};
    const std::vector<QPoint> outside{{40, 40}, {20, 70}, {55, 15}, {5, 5}, {90, 90}};
    // Over nothing the ground counts as a white page, so it inverts to black.
    const QRgb black = qRgb(0, 0, 0);
    QTest::newRow("fill") << std::uint32_t(FillRgn) << good << kRed << inside << outside;
    QTest::newRow("paint") << std::uint32_t(PaintRgn) << good << kRed << inside << outside;
    QTest::newRow("invert") << std::uint32_t(InvertRgn) << good << black << inside << outside;
    std::vector<QPoint> frameClear = outside;
    frameClear.push_back({20, 15}); // more than 4 pixels from every edge
    QTest::newRow("frame 4 wide") << std::uint32_t(FrameRgn) << good << kRed
                                  << std::vector<QPoint>{{10, 15}, {12, 15}, {27, 15}, {20, 11}, {57, 70}} << frameClear;
    const std::vector<QPoint> everywhere{{20, 15}, {55, 70}, {40, 40}, {5, 5}};
    QTest::newRow("header size wrong") << std::uint32_t(FillRgn) << regionData(two, 33) << kRed
                                       << std::vector<QPoint>{} << everywhere;
    QTest::newRow("not rectangles") << std::uint32_t(FillRgn) << regionData(two, 32, 2) << kRed
                                    << std::vector<QPoint>{} << everywhere;
    QByteArray tooMany = good;
    qToLittleEndian<std::uint32_t>(3, tooMany.data() + 8);
    QTest::newRow("more rectangles than the data") << std::uint32_t(FillRgn) << tooMany << kRed
                                                   << std::vector<QPoint>{} << everywhere;
}

void TestEmf::regionRecordsCoverOnlyTheirRectangles() {
    QFETCH(std::uint32_t, type);
    QFETCH(QByteArray, region);
    QFETCH(QRgb, colour);
    QFETCH(std::vector<QPoint>, painted);
    QFETCH(std::vector<QPoint>, clear);
    EmfBuilder b = redCanvas();
    QByteArray body;
    for (std::uint32_t v : {10u, 10u, 60u, 80u, std::uint32_t(region.size())}) // bounds, region size
        EmfBuilder::append32(body, v);
    if (type == FillRgn || type == FrameRgn)
        EmfBuilder::append32(body, 1); // the red brush
    if (type == FrameRgn) {
        EmfBuilder::append32(body, 4); // width
        EmfBuilder::append32(body, 4); // height
    }
    body.append(region);
    b.raw(type, body);
    const QImage image = render(b.bytes());
    for (const QPoint& p : painted)
        QVERIFY2(image.pixel(p) == (colour | 0xFF000000), qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    for (const QPoint& p : clear)
        QVERIFY2(isClear(image, p), qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
}

// Objects created or selected outside the header's handle table are ignored; stock objects work.
void TestEmf::handlesAreChecked() {
    EmfBuilder b(2540, 2540, 4);
    b.record(SelectObject, {kNullPen});
    b.record(CreateBrushIndirect, {1, 0, ref(kBlue), 0}); // slot 1: blue
    b.record(SelectObject, {1});
    b.record(CreateBrushIndirect, {9, 0, ref(kRed), 0}); // outside the table of 4
    b.record(SelectObject, {9});
    b.record(SelectObject, {0}); // the metafile's own handle
    b.record(SelectObject, {0x7FFFFFFF});
    b.record(CreateBrushIndirect, {0, 0, ref(kRed), 0});
    rect(b, 0, 0, 50, 100);
    b.record(SelectObject, {kNullBrush});
    b.record(DeleteObject, {1});
    b.record(SelectObject, {1}); // deleted: the null brush stays
    rect(b, 50, 0, 100, 100);
    const QImage image = render(b.bytes());
    QCOMPARE(image.pixel(25, 50), kBlue | 0xFF000000);
    QVERIFY(isClear(image, QPoint(75, 50)));
}

// A point count larger than its record holds skips the record without reading beyond it.
void TestEmf::pointCountsAreChecked_data() {
    QTest::addColumn<std::uint32_t>("count");
    QTest::newRow("2^30 points in 40 bytes") << (std::uint32_t(1) << 30);
    QTest::newRow("all bits set") << 0xFFFFFFFFu;
    QTest::newRow("one more than present") << 3u;
}

void TestEmf::pointCountsAreChecked() {
    QFETCH(std::uint32_t, count);
    EmfBuilder b = redCanvas();
    rect(b, 0, 0, 100, 100);
    b.record(Polyline16, {0, 0, 10, 10, count, 0x00050005, 0x000A000A});
    const QImage image = render(b.bytes());
    QVERIFY(isRed(image, QPoint(50, 50)));
}

// Headers that are cut short, carry the wrong signature or give no size are refused with a reason.
void TestEmf::damagedHeadersAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = EmfBuilder().bytes();
    QTest::newRow("cut short") << good.left(60);
    QByteArray badSignature = good;
    badSignature[40] = 'X';
    QTest::newRow("bad signature") << badSignature;
    QByteArray hugeHeader = good;
    qToLittleEndian<std::uint32_t>(0x7FFFFFF0u, hugeHeader.data() + 4);
    QTest::newRow("header size beyond the file") << hugeHeader;
    QTest::newRow("no size") << EmfBuilder(0, 0).bytes();
}

void TestEmf::damagedHeadersAreRefused() {
    QFETCH(QByteArray, bytes);
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    QVERIFY(!picture.ok());
    QVERIFY(!picture.reason().isEmpty());
}

// StretchDIBits draws the bitmap's rows the right way up into the destination rectangle.
void TestEmf::stretchDibitsDrawsTheBitmap() {
    QByteArray info;
    for (std::uint32_t v : {40u, 2u, 2u})
        EmfBuilder::append32(info, v);
    EmfBuilder::append16(info, 1);
    EmfBuilder::append16(info, 24);
    for (int k = 0; k < 6; ++k)
        EmfBuilder::append32(info, 0);
    // Bottom-up rows of two pixels, padded to four bytes: blue, then red.
    const QByteArray bits = QByteArray::fromHex("FF0000FF00000000" "0000FF0000FF0000");
    QByteArray body;
    for (int v : {0, 0, 100, 100, 0, 0, 0, 0, 2, 2})
        EmfBuilder::append32(body, std::uint32_t(v));
    const std::uint32_t offBmi = 8 + 72;
    EmfBuilder::append32(body, offBmi);
    EmfBuilder::append32(body, std::uint32_t(info.size()));
    EmfBuilder::append32(body, offBmi + std::uint32_t(info.size()));
    EmfBuilder::append32(body, std::uint32_t(bits.size()));
    EmfBuilder::append32(body, 0);          // DIB_RGB_COLORS
    EmfBuilder::append32(body, 0x00CC0020); // SRCCOPY
    EmfBuilder::append32(body, 100);
    EmfBuilder::append32(body, 100);
    body.append(info).append(bits);
    EmfBuilder b;
    b.raw(StretchDiBits, body);
    const QImage image = render(b.bytes());
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixel(50, 10), kRed | 0xFF000000);
    QCOMPARE(image.pixel(50, 90), kBlue | 0xFF000000);
}

// A picture drawn only in EMF+ comments is refused with a reason; one that also carries GDI records is drawn from those.
void TestEmf::emfPlusOnlyIsRefusedDualIsDrawn() {
    QByteArray comment;
    EmfBuilder::append32(comment, 16);          // data size
    EmfBuilder::append32(comment, 0x2B464D45u); // "EMF+"
    EmfBuilder::append32(comment, 0x00014001u); // an EMF+ header record
    EmfBuilder::append32(comment, 12);
    EmfBuilder plusOnly;
    plusOnly.raw(70, comment).raw(70, comment);
    const Expected<PicturePtr> refused = decodeMetafile(plusOnly.bytes());
    QVERIFY(!refused.ok());
    QVERIFY(refused.reason().contains(QLatin1String("EMF+")));

    EmfBuilder dual = redCanvas();
    dual.raw(70, comment);
    rect(dual, 0, 0, 100, 100);
    QVERIFY(isRed(render(dual.bytes()), QPoint(50, 50)));
}

// ExtTextOutW places each character at its given advance and turns the baseline by the font's escapement.
void TestEmf::textUsesAdvancesAndEscapement() {
    EmfBuilder b;
    QByteArray font;
    for (std::uint32_t v : {1u, EmfBuilder::i(-20), 0u, 900u, 0u, 400u})
        EmfBuilder::append32(font, v);
    font.append(QByteArray(8, '\0'));
    for (QChar c : QStringLiteral("Arial"))
        EmfBuilder::append16(font, c.unicode());
    font.append(QByteArray(64 - 10, '\0'));
    b.raw(ExtCreateFontIndirectW, font).record(SelectObject, {1});
    QByteArray text;
    for (std::uint32_t v : {0u, 0u, 100u, 100u, 1u, 0u, 0u}) // bounds, graphics mode, scales
        EmfBuilder::append32(text, v);
    for (std::uint32_t v : {30u, 60u, 2u, 76u, 0u, 0u, 0u, 0u, 0u, 80u}) // reference, chars, offString, options, rect, offDx
        EmfBuilder::append32(text, v);
    EmfBuilder::append16(text, 'A');
    EmfBuilder::append16(text, 'B');
    EmfBuilder::append32(text, 25);
    EmfBuilder::append32(text, 5);
    b.raw(ExtTextOutW, text);
    const QByteArray bytes = b.bytes();
    const auto span = metafile::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    const Expected<metafile::EmfFile> file = metafile::parseEmf(span);
    QVERIFY(file.ok());
    test::RecordingCanvas canvas;
    metafile::Budget budget;
    metafile::playEmf(*file, span, canvas, QTransform::fromScale(2, 2), budget);
    QCOMPARE(canvas.texts.size(), std::size_t(1));
    const metafile::TextItem& item = canvas.texts[0];
    QCOMPARE(item.text, QStringLiteral("AB"));
    QCOMPARE(item.advances, (std::vector<double>{50, 10}));
    QCOMPARE(item.angle, -90.0);
    QCOMPARE(item.font.pixelSize(), 40);
}

QTEST_MAIN(TestEmf)
#include "test_emf.moc"
