// EMF+ playback for pictures drawn only with EMF+ records, each behaviour
// pinned with a small enhanced metafile whose comments carry the records
// (reference device and EMF+ both 100 pixels per inch, frame one inch
// square, so one world unit is one pixel of a 100 x 100 rendering).
#include "platform/pictures/emf_parser.h"
#include "platform/pictures/emfplus_player.h"
#include "platform/pictures/metafile.h"
#include "test_metafile_builder.h"

#include <QBuffer>
#include <QtTest>

using namespace gb;
using gb::test::EmfBuilder;

namespace {

enum : std::uint16_t {
    Object = 0x4008, Clear = 0x4009, FillRects = 0x400A, DrawRects = 0x400B, FillPolygon = 0x400C,
    DrawLines = 0x400D, FillEllipse = 0x400E, DrawEllipse = 0x400F, FillPath = 0x4014, DrawPath = 0x4015,
    DrawImage = 0x401A, DrawImagePoints = 0x401B, DrawString = 0x401C, EndOfFile = 0x4002, Save = 0x4025,
    Restore = 0x4026, SetClipRect = 0x4032, ResetClip = 0x4031, SetWorldTransform = 0x402A, ResetWorldTransform = 0x402B, MultiplyWorldTransform = 0x402C,
    TranslateWorldTransform = 0x402D, ScaleWorldTransform = 0x402E, SetPageTransform = 0x4030,
};
enum : std::uint16_t { BrushObject = 0x0100, PenObject = 0x0200, PathObject = 0x0300, ImageObject = 0x0500, FontObject = 0x0600 };
constexpr std::uint16_t kColor = 0x8000, kCompressed = 0x4000, kAppend = 0x2000, kRelative = 0x0800;
constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// Appends each value as one 32-bit word through EmfBuilder::append32, in the order given, so the
// record and object layouts below can be written as word lists.
QByteArray u32s(std::initializer_list<std::uint32_t> values) {
    QByteArray b;
    for (std::uint32_t v : values)
        EmfBuilder::append32(b, v);
    return b;
}
// Stores each float's bit pattern as a 32-bit word through EmfBuilder::f, so coordinates mix
// freely with u32s output.
QByteArray floats(std::initializer_list<float> values) {
    QByteArray b;
    for (float v : values)
        EmfBuilder::append32(b, EmfBuilder::f(v));
    return b;
}
// Each int is cut to 16 bits before it is appended, so a negative value wraps, for example -1
// becomes 0xFFFF.
QByteArray i16s(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        EmfBuilder::append16(b, std::uint16_t(v));
    return b;
}

// EMF+ records, put into EMF comments of an otherwise empty enhanced
// metafile; the header record (100 dpi) comes first.
class PlusRecords {
public:
    PlusRecords() { add(0x4001, 1, u32s({0xDBC01002u, 0, 100, 100})); }
    // Every record gets a 12-byte head of type, flags, total size and data size, so the player can
    // step from one record to the next by the total size.
    PlusRecords& add(std::uint16_t type, std::uint16_t flags, QByteArray data = {}) {
        // Pads the data to whole 32-bit words, for example a 34-byte font object (4 + 4 + 16 + 10
        // bytes) grows to 36, and both size fields count the padding.
        while (data.size() % 4)
            data.append('\0');
        QByteArray rec;
        EmfBuilder::append16(rec, type);
        EmfBuilder::append16(rec, flags);
        // The total size counts the 12-byte head as well, so a rectangle fill from fillRectsRed (8
        // + 16 data bytes) is written as 36.
        EmfBuilder::append32(rec, std::uint32_t(12 + data.size()));
        EmfBuilder::append32(rec, std::uint32_t(data.size()));
        records_.append(rec + data);
        return *this;
    }
    // Raw bytes in the comment after the records so far.
    PlusRecords& raw(const QByteArray& bytes) {
        // Appended with no head or padding, so a test can place a record whose declared size runs
        // past the end of the comment.
        records_.append(bytes);
        return *this;
    }
    QByteArray emf() const {
        EmfBuilder b;
        // The first word counts the marker word plus all records, so the comment's length always
        // covers everything that add and raw appended.
        QByteArray comment = u32s({std::uint32_t(4 + records_.size()), 0x2B464D45u});
        comment.append(records_);
        // All records, header included, go into one comment, so their order in the comment is
        // their call order.
        b.raw(70, comment);
        return b.bytes();
    }

private:
    // Encoded records in call order, starting with the header record added by the constructor.
    QByteArray records_;
};

// A solid brush object: two leading words, then the ARGB colour that fills with it.
QByteArray solidBrush(std::uint32_t color) {
    return u32s({0xDBC01002u, 0, color});
}
// The pen's width follows four leading words, and its colour comes from a whole solid brush
// appended after the width.
QByteArray solidPen(float width, std::uint32_t color) {
    return u32s({0xDBC01002u, 0, 0, 0}) + floats({width}) + solidBrush(color);
}
// A closed square path from (x, y), `side` long, as float points.
QByteArray squarePath(float x, float y, float side) {
    // The 4 is the number of corner points that follow as float pairs.
    QByteArray b = u32s({0xDBC01002u, 4, 0});
    b += floats({x, y, x + side, y, x + side, y + side, x, y + side});
    b += QByteArray::fromHex("00010181");
    return b;
}
// A colour, a count of 1, then x, y, width and height. For example, (10, 10, 20, 10) covers x
// 10..30 and y 10..20, so (20, 15) is inside and (40, 15) is not.
QByteArray fillRectsRed(float x, float y, float w, float h) {
    return u32s({kRed, 1}) + floats({x, y, w, h});
}

// Returns a null image when decoding fails, which lets every test tell a refused picture from one
// that merely drew nothing.
QImage render(const QByteArray& bytes) {
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    if (!picture)
        return QImage();
    // 100 x 100 makes one world unit one pixel. The ARGB32 conversion makes pixel() return
    // unpremultiplied values that compare directly with kRed.
    return (*picture)->render(QSize(100, 100)).convertToFormat(QImage::Format_ARGB32);
}

QString describe(const QImage& image, QPoint p) {
    // The pixel is printed as eight zero-padded hex digits, for example ff0000ff for blue, so
    // failure messages show the alpha as well.
    return QStringLiteral("(%1, %2) is %3").arg(p.x()).arg(p.y()).arg(image.pixel(p), 8, 16, QLatin1Char('0'));
}

// The columns of a table of pictures with a point painted red and a point
// left clear, and the check of the current row.
void addPaintedAndClearColumns() {
    QTest::addColumn<QByteArray>("emf");
    QTest::addColumn<QPoint>("painted");
    QTest::addColumn<QPoint>("clear");
}

void checkPaintedAndClear() {
    // Each row of the calling test must supply exactly the three columns that
    // addPaintedAndClearColumns declares.
    QFETCH(QByteArray, emf);
    QFETCH(QPoint, painted);
    QFETCH(QPoint, clear);
    const QImage image = render(emf);
    QVERIFY2(!image.isNull(), "refused");
    // Exact equality means the painted point must be fully covered, so chosen points sit well
    // inside a shape, not on an antialiased edge.
    QVERIFY2(image.pixel(painted) == kRed, qPrintable(describe(image, painted)));
    // Pixels nothing drew on must stay fully transparent, so a stray fill anywhere in the frame
    // fails here.
    QVERIFY2(qAlpha(image.pixel(clear)) == 0, qPrintable(describe(image, clear)));
}

} // namespace

class TestEmfPlus : public QObject {
    Q_OBJECT

private slots:
    void shapesDrawWithBrushesAndPens_data();
    void shapesDrawWithBrushesAndPens();
    void transformsPlaceTheDrawing_data();
    void transformsPlaceTheDrawing();
    void imagesDraw_data();
    void imagesDraw();
    void hatchBrushesPaintLinesOverTheirBackground();
    void stringsDrawInTheirFont();
    void clearPaintsTheFrameAndEndOfFileStops();
    void damagedRecordsDrawNothing_data();
    void damagedRecordsDrawNothing();
};

// Each shape record fills with its colour or brush object, or outlines with its pen object, exactly where its coordinates say.
void TestEmfPlus::shapesDrawWithBrushesAndPens_data() {
    addPaintedAndClearColumns();
    QTest::newRow("fill rects, colour") << PlusRecords().add(FillRects, kColor, fillRectsRed(10, 10, 20, 10)).emf()
                                        << QPoint(20, 15) << QPoint(40, 15);
    // With kCompressed the same rectangle is read as four 16-bit integers, 8 bytes in place of 16.
    QTest::newRow("fill rects, 16-bit") << PlusRecords().add(FillRects, kColor | kCompressed, u32s({kRed, 1}) + i16s({10, 10, 20, 10})).emf()
                                        << QPoint(20, 15) << QPoint(40, 15);
    QTest::newRow("fill rects, brush object")
        << PlusRecords().add(Object, BrushObject | 3, solidBrush(kRed)).add(FillRects, 0, u32s({3, 1}) + floats({10, 10, 20, 10})).emf()
        << QPoint(20, 15) << QPoint(40, 15);
    // The first piece sets the top flag bit and a leading word of 12, the whole brush's size, and
    // carries 8 bytes. The second carries the last 4, so the fill is red only if the two pieces
    // are joined before use.
    QTest::newRow("brush object in two pieces")
        << PlusRecords()
               .add(Object, 0x8000 | BrushObject | 3, u32s({12}) + solidBrush(kRed).left(8))
               .add(Object, BrushObject | 3, solidBrush(kRed).mid(8))
               .add(FillRects, 0, u32s({3, 1}) + floats({10, 10, 20, 10}))
               .emf()
        << QPoint(20, 15) << QPoint(40, 15);
    // The triangle (10, 10), (90, 10), (10, 90) lies below x + y = 100, so (20, 20) is inside and
    // (80, 80), where x + y is 160, is outside.
    QTest::newRow("fill polygon") << PlusRecords().add(FillPolygon, kColor, u32s({kRed, 3}) + floats({10, 10, 90, 10, 10, 90})).emf()
                                  << QPoint(20, 20) << QPoint(80, 80);
    // The packed relative points are checked with the same two points as the absolute triangle
    // above.
    QTest::newRow("fill polygon, relative points")
        << PlusRecords().add(FillPolygon, kColor | kRelative, u32s({kRed, 3}) + QByteArray::fromHex("0a0a" "8050" "00" "ffb0" "8050")).emf()
        << QPoint(20, 20) << QPoint(80, 80);
    // The box (20, 20, 60, 60) has its centre at 50 and a radius of 30. (23, 23) is about 38 from
    // the centre, inside the box but outside the ellipse.
    QTest::newRow("fill ellipse") << PlusRecords().add(FillEllipse, kColor, u32s({kRed}) + floats({20, 20, 60, 60})).emf()
                                  << QPoint(50, 50) << QPoint(23, 23);
    // The low flag bits name path 5, the same id the Object record stored it under.
    QTest::newRow("fill path")
        << PlusRecords().add(Object, PathObject | 5, squarePath(10, 10, 30)).add(FillPath, kColor | 5, u32s({kRed})).emf()
        << QPoint(25, 25) << QPoint(60, 60);
    // The 4-wide pen covers the left edge at x 20, so (20, 50) is red, while the inside of the
    // outline, (50, 50), stays clear.
    QTest::newRow("draw rects")
        << PlusRecords().add(Object, PenObject | 1, solidPen(4, kRed)).add(DrawRects, 1, u32s({1}) + floats({20, 20, 60, 60})).emf()
        << QPoint(20, 50) << QPoint(50, 50);
    // The line runs along y 50, so a 4-wide pen reaches roughly y 48..52 and leaves (50, 45)
    // clear.
    QTest::newRow("draw lines")
        << PlusRecords().add(Object, PenObject | 1, solidPen(4, kRed)).add(DrawLines, 1, u32s({2}) + floats({10, 50, 90, 50})).emf()
        << QPoint(50, 50) << QPoint(50, 45);
    // The ellipse's top touches (50, 20), the middle of its box's upper edge.
    QTest::newRow("draw ellipse")
        << PlusRecords().add(Object, PenObject | 1, solidPen(4, kRed)).add(DrawEllipse, 1, floats({20, 20, 60, 60})).emf()
        << QPoint(50, 20) << QPoint(50, 50);
    // The square spans 20..80, so its bottom edge passes (50, 80) and its middle stays unfilled.
    QTest::newRow("draw path")
        << PlusRecords()
               .add(Object, PathObject | 2, squarePath(20, 20, 60))
               .add(Object, PenObject | 1, solidPen(4, kRed))
               .add(DrawPath, 2, u32s({1}))
               .emf()
        << QPoint(50, 80) << QPoint(50, 50);
}

void TestEmfPlus::shapesDrawWithBrushesAndPens() {
    checkPaintedAndClear();
}

// World transforms (set, multiplied before or after, translated, scaled, reset), the page unit and Save/Restore move a 10 x 10 square at the origin; a clip rectangle limits a fill until it is reset.
void TestEmfPlus::transformsPlaceTheDrawing_data() {
    addPaintedAndClearColumns();
    // At identity this square covers 0..10, so each row can predict where it lands.
    const QByteArray square = fillRectsRed(0, 0, 10, 10);
    // The last two values are the translation, which moves the square to 50..60.
    QTest::newRow("set") << PlusRecords().add(SetWorldTransform, 0, floats({1, 0, 0, 1, 50, 50})).add(FillRects, kColor, square).emf()
                         << QPoint(55, 55) << QPoint(5, 5);
    // Scaled by 2, then translated by 10 before the scale (20..40) or after it (10..30).
    QTest::newRow("translate before scale")
        << PlusRecords().add(ScaleWorldTransform, 0, floats({2, 2})).add(TranslateWorldTransform, 0, floats({10, 10})).add(FillRects, kColor, square).emf()
        << QPoint(35, 35) << QPoint(15, 15);
    QTest::newRow("translate after scale")
        << PlusRecords().add(ScaleWorldTransform, 0, floats({2, 2})).add(TranslateWorldTransform, kAppend, floats({10, 10})).add(FillRects, kColor, square).emf()
        << QPoint(15, 15) << QPoint(35, 35);
    // Multiplying identity by a scale of 3 stretches the square to 0..30, so (25, 25) is inside
    // and (35, 35) is outside.
    QTest::newRow("multiply")
        << PlusRecords().add(MultiplyWorldTransform, 0, floats({3, 0, 0, 3, 0, 0})).add(FillRects, kColor, square).emf()
        << QPoint(25, 25) << QPoint(35, 35);
    // After the reset the earlier translation no longer applies, so the square stays at the
    // origin.
    QTest::newRow("reset") << PlusRecords().add(SetWorldTransform, 0, floats({1, 0, 0, 1, 50, 50})).add(ResetWorldTransform, 0).add(FillRects, kColor, square).emf()
                           << QPoint(5, 5) << QPoint(55, 55);
    // With the unit the row name gives, 5 x 5 units is half an inch, or 50 pixels at 100 per inch,
    // so (45, 45) is inside and (55, 55) is outside.
    QTest::newRow("page in tenths of an inch")
        << PlusRecords().add(SetPageTransform, 4, floats({0.1f})).add(FillRects, kColor, fillRectsRed(0, 0, 5, 5)).emf()
        << QPoint(45, 45) << QPoint(55, 55);
    // The clip keeps only x 0..50 of a fill covering the whole frame.
    QTest::newRow("clipped to a rectangle")
        << PlusRecords().add(SetClipRect, 0x0100, floats({0, 0, 50, 100})).add(FillRects, kColor, fillRectsRed(0, 0, 100, 100)).emf()
        << QPoint(25, 50) << QPoint(75, 50);
    // The right-half fill is drawn only if ResetClip removed the clip to the left half.
    QTest::newRow("clip reset")
        << PlusRecords().add(SetClipRect, 0, floats({0, 0, 50, 100})).add(ResetClip, 0).add(FillRects, kColor, fillRectsRed(50, 0, 50, 100)).emf()
        << QPoint(75, 50) << QPoint(25, 50);
    // Save and Restore share id 1, so the translation made between them is undone before the fill.
    QTest::newRow("save and restore")
        << PlusRecords().add(Save, 0, u32s({1})).add(TranslateWorldTransform, 0, floats({50, 50})).add(Restore, 0, u32s({1})).add(FillRects, kColor, square).emf()
        << QPoint(5, 5) << QPoint(55, 55);
}

void TestEmfPlus::transformsPlaceTheDrawing() {
    checkPaintedAndClear();
}

// Bitmap images (raw 32-bit pixels, palette indices or a PNG file) draw into a rectangle or onto three corner points.
void TestEmfPlus::imagesDraw_data() {
    addPaintedAndClearColumns();
    // A 2 x 2 image with a stride of 8 bytes (two 4-byte pixels per row), followed by its four red
    // pixels. Its last word is 0 here and 1 in the PNG object below.
    QByteArray pixels = u32s({0xDBC01002u, 1, 2, 2, 8, 0x0026200A, 0});
    pixels += u32s({kRed, kRed, kRed, kRed});
    QImage red(2, 2, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QByteArray png;
    // The PNG is encoded in memory through QBuffer, so the test needs no image file.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QByteArray compressed = u32s({0xDBC01002u, 1, 2, 2, 0, 0x0026200A, 1}) + png;
    // The source rectangle (0, 0, 2, 2) covers the whole 2 x 2 image.
    const QByteArray source = u32s({0xFFFFFFFFu, 2}) + floats({0, 0, 2, 2});
    // The image object drawn into the rectangle from (10, 10) to (50, 50).
    auto intoRect = [&source](const QByteArray& object) {
        // The destination x, y, width and height of (10, 10, 40, 40) reach 50, so (30, 30) is
        // inside and (60, 60) is outside.
        return PlusRecords().add(Object, ImageObject | 4, object).add(DrawImage, 4, source + floats({10, 10, 40, 40})).emf();
    };
    // Two entries, blue at index 0 and red at index 1, so the painted point is red only if the
    // indices are looked up in this palette.
    const QByteArray palette = u32s({0, 2, kBlue, kRed});
    QTest::newRow("pixels into a rectangle") << intoRect(pixels) << QPoint(30, 30) << QPoint(60, 60);
    QTest::newRow("png into a rectangle") << intoRect(compressed) << QPoint(30, 30) << QPoint(60, 60);
    // The stride here is 4, so each of the two rows is one 4-byte group of the hex string.
    QTest::newRow("8-bit palette indices")
        << intoRect(u32s({0xDBC01002u, 1, 2, 2, 4, 0x00030803, 0}) + palette + QByteArray::fromHex("01010000" "01010000"))
        << QPoint(30, 30) << QPoint(60, 60);
    QTest::newRow("1-bit palette indices")
        << intoRect(u32s({0xDBC01002u, 1, 2, 2, 4, 0x00030101, 0}) + palette + QByteArray::fromHex("c0000000" "c0000000"))
        << QPoint(30, 30) << QPoint(60, 60);
    // Three destination points, (50, 50), (90, 50) and (50, 90), place the image over 50..90, so
    // (70, 70) is covered and (30, 30) is not.
    QTest::newRow("pixels onto points")
        << PlusRecords().add(Object, ImageObject | 4, pixels).add(DrawImagePoints, 4, source + u32s({3}) + floats({50, 50, 90, 50, 50, 90})).emf()
        << QPoint(70, 70) << QPoint(30, 30);
}

void TestEmfPlus::imagesDraw() {
    checkPaintedAndClear();
}

// A hatch brush paints its lines in the foreground colour and the rest of the shape in its background colour.
void TestEmfPlus::hatchBrushesPaintLinesOverTheirBackground() {
    // Foreground red, background blue.
    const QByteArray hatch = u32s({0xDBC01002u, 1, 4, kRed, kBlue}); // cross
    const QImage image = render(PlusRecords().add(Object, BrushObject | 2, hatch).add(FillRects, 0, u32s({2, 1}) + floats({20, 20, 40, 40})).emf());
    QVERIFY2(!image.isNull(), "refused");
    int red = 0, blue = 0;
    // Samples start 2 pixels inside the 20..60 fill, so edge pixels that may blend are never
    // tested.
    for (int y = 22; y < 58; ++y)
        for (int x = 22; x < 58; ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY2(p == kRed || p == kBlue, qPrintable(describe(image, QPoint(x, y))));
            (p == kRed ? red : blue)++;
        }
    QVERIFY(red > 0);
    // Hatch lines are thin, so the background colour must cover more of the box than the lines.
    QVERIFY(blue > red);
    QVERIFY(qAlpha(image.pixel(70, 70)) == 0);
}

// DrawString places the text's first line at the top of its layout box in the font object's family and size, in its brush colour.
void TestEmfPlus::stringsDrawInTheirFont() {
    // The em size is 20. The last word, 5, is the length of the UTF-16 family name appended next.
    QByteArray font = u32s({0xDBC01002u}) + floats({20}) + u32s({0, 1, 0, 5});
    for (QChar c : QStringLiteral("Arial"))
        EmfBuilder::append16(font, c.unicode());
    // Blue is read as a colour because the DrawString record below sets kColor. The 2 is the
    // length of "Hi", followed by a layout box at (10, 30) with zero size.
    QByteArray text = u32s({kBlue, 0xFFFFFFFFu, 2}) + floats({10, 30, 0, 0});
    EmfBuilder::append16(text, 'H');
    EmfBuilder::append16(text, 'i');
    const QByteArray bytes = PlusRecords().add(Object, FontObject | 6, font).add(DrawString, kColor | 6, text).emf();
    QVERIFY(decodeMetafile(bytes).ok());
    // The same bytes are parsed and played again onto a RecordingCanvas, so text, font and
    // position are compared exactly in place of glyph pixels.
    const auto span = metafile::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    const Expected<metafile::EmfFile> file = metafile::parseEmf(span);
    QVERIFY(file.ok());
    test::RecordingCanvas canvas;
    metafile::Budget budget;
    metafile::playEmfPlus(*file, span, QRectF(0, 0, 100, 100), canvas, QTransform(), budget);
    QCOMPARE(canvas.texts.size(), std::size_t(1));
    const metafile::TextItem& item = canvas.texts[0];
    QCOMPARE(item.text, QStringLiteral("Hi"));
    QCOMPARE(item.font.pixelSize(), 20);
    QVERIFY(item.font.bold());
    QCOMPARE(item.font.family(), QStringLiteral("Arial"));
    QCOMPARE(item.color, QColor(0, 0, 255));
    QCOMPARE(item.origin.x(), 10.0);
    // The recorded origin must lie one font ascent below the box top. For example, an ascent of 18
    // puts it at 48, within 0.01.
    QVERIFY2(std::abs(item.origin.y() - (30 + QFontMetricsF(item.font).ascent())) < 0.01,
             qPrintable(QString::number(item.origin.y())));
}

// Clear paints the whole frame in its colour; records after the end-of-file record are not played.
void TestEmfPlus::clearPaintsTheFrameAndEndOfFileStops() {
    // The corners stay blue only if the red fill that covers the whole frame after EndOfFile is
    // skipped.
    const QImage image = render(PlusRecords()
                                    .add(Clear, 0, u32s({kBlue}))
                                    .add(EndOfFile, 0)
                                    .add(FillRects, kColor, fillRectsRed(0, 0, 100, 100))
                                    .emf());
    QVERIFY2(!image.isNull(), "refused");
    QCOMPARE(image.pixel(1, 1), kBlue);
    QCOMPARE(image.pixel(98, 98), kBlue);
}

// Object ids outside the table, counts beyond their record, records longer than their comment and images whose pixels run short draw nothing; the records around them still draw.
void TestEmfPlus::damagedRecordsDrawNothing_data() {
    QTest::addColumn<QByteArray>("emf");
    // The green fill is appended after every damaged row. A green (5, 5) proves playback went on,
    // and a transparent (50, 50) proves the damaged record drew nothing.
    const QByteArray greenCorner = u32s({kGreen, 1}) + floats({0, 0, 10, 10});
    // Takes the records by value, adds the green fill and returns the finished metafile.
    auto around = [&](PlusRecords r) { return r.add(FillRects, kColor, greenCorner).emf(); };
    QTest::newRow("brush id 64")
        << around(PlusRecords().add(Object, BrushObject | 64, solidBrush(kRed)).add(FillRects, 0, u32s({64, 1}) + floats({20, 20, 60, 60})));
    QTest::newRow("pen never made")
        << around(PlusRecords().add(DrawRects, 9, u32s({1}) + floats({20, 20, 60, 60})));
    QTest::newRow("rect count beyond the record")
        << around(PlusRecords().add(FillRects, kColor, u32s({kRed, 1000000}) + floats({20, 20, 60, 60})));
    QTest::newRow("polygon count beyond the record")
        << around(PlusRecords().add(FillPolygon, kColor, u32s({kRed, 0x40000000u}) + floats({20, 20, 80, 20, 20, 80})));
    QTest::newRow("path points beyond the object")
        << around(PlusRecords().add(Object, PathObject | 5, u32s({0xDBC01002u, 900, 0}) + floats({20, 20, 80, 80})).add(FillPath, kColor | 5, u32s({kRed})));
    QTest::newRow("image pixels run short")
        << around(PlusRecords().add(Object, ImageObject | 4, u32s({0xDBC01002u, 1, 4000, 4000, 16000, 0x0026200A, 0, kRed}))
                      .add(DrawImage, 4, u32s({0xFFFFFFFFu, 2}) + floats({0, 0, 4000, 4000, 20, 20, 60, 60})));
    QTest::newRow("continued object larger than the file")
        << around(PlusRecords().add(Object, 0x8000 | BrushObject | 3, u32s({0x7FFFFFFF}) + solidBrush(kRed))
                      .add(Object, BrushObject | 3, QByteArray(4, '\0'))
                      .add(FillRects, 0, u32s({3, 1}) + floats({20, 20, 60, 60})));
    QTest::newRow("record longer than its comment")
        << around(PlusRecords().add(FillRects, kColor, greenCorner).raw(QByteArray::fromHex("0a40008000ffff7f10000000") + fillRectsRed(20, 20, 60, 60)));
}

void TestEmfPlus::damagedRecordsDrawNothing() {
    QFETCH(QByteArray, emf);
    const QImage image = render(emf);
    // Damage inside records must not make the whole picture be refused.
    QVERIFY2(!image.isNull(), "refused");
    QCOMPARE(image.pixel(5, 5), kGreen);
    QVERIFY2(qAlpha(image.pixel(50, 50)) == 0, qPrintable(describe(image, QPoint(50, 50))));
}

QTEST_MAIN(TestEmfPlus)
#include "test_emfplus.moc"
