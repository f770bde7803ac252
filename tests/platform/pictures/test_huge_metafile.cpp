// Metafiles whose headers declare metres: they load at their full natural
// size, and a view of a few hundred pixels shows the right part of them,
// however far it is scrolled.
#include "huge_metafile_fixtures.h"
#include "platform/controls/image_box.h"
#include "platform/pictures/metafile.h"
#include "support/test_env.h"

#include <QPainter>
#include <QtTest>

using namespace gb::test::huge;

namespace {

constexpr QSize kView(300, 220);

gb::PicturePtr load(const QByteArray& bytes) {
    const gb::Expected<gb::PicturePtr> picture = gb::decodeMetafile(bytes);
    return picture ? *picture : nullptr;
}

// Colours equal within a step or two, as smooth scaling may round.
bool near(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) <= 2 && std::abs(qGreen(a) - b.green()) <= 2
           && std::abs(qBlue(a) - b.blue()) <= 2 && qAlpha(a) == 255;
}

QString describe(QRgb c) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

// The part of the picture at natural size that starts at `at`, drawn as a
// scrolled view draws it: the whole picture as target, only the view exposed.
QImage view(const gb::Picture& picture, QPoint at, QSize size = kView) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    picture.draw(p, QRectF(QPointF(-at), QSizeF(picture.pixelSize())), QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

// The view position that puts `spot` in the middle of the view.
QPoint centredOn(QPoint spot) {
    return spot - QPoint(kView.width() / 2, kView.height() / 2);
}

} // namespace

class HugeMetafileTest : public QObject {
    Q_OBJECT

private:
    gbtest::ScopedScreen screen_{1024, 768};
    gb::PicturePtr wmf_ = load(hugeWmf());
    gb::PicturePtr emf_ = load(hugeEmf());

    const gb::Picture& picture(const QString& kind) const { return kind == QLatin1String("wmf") ? *wmf_ : *emf_; }

    void addKinds() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("wmf") << "wmf";
        QTest::newRow("emf") << "emf";
    }

private slots:
    // Both fixtures load, and their natural size is the frame their header
    // declares, not a size capped to what a raster could hold.
    void initTestCase() {
        QVERIFY(wmf_ && emf_);
        QCOMPARE(wmf_->pixelSize(), QSize(kWidth, kHeight));
        QCOMPARE(emf_->pixelSize(), QSize(kWidth, kHeight));
    }

    void spotsShowTheirColour_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("color");
        for (const char* kind : {"wmf", "emf"})
            for (const Spot& spot : spots())
                QTest::addRow("%s %s", kind, spot.what) << QString::fromLatin1(kind) << spot.at << spot.color;
    }
    // An ImageBox at natural size inside a small window, moved so the spot
    // lies in the middle of the window, shows the spot's colour there; so
    // does the whole picture drawn twenty times smaller.
    void spotsShowTheirColour() {
        QFETCH(QString, kind);
        QFETCH(QPoint, at);
        QFETCH(QColor, color);
        const gb::PicturePtr shown = kind == QLatin1String("wmf") ? wmf_ : emf_;

        QWidget window;
        window.setFixedSize(kView);
        gb::ImageBox box(&window);
        box.setPicture(shown);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(box.size(), QSize(kWidth, kHeight));
        const QPoint corner = centredOn(at);
        box.Move(-corner.x() * 15, -corner.y() * 15, box.Width(), box.Height());
        const QImage seen = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb middle = seen.pixel(kView.width() / 2, kView.height() / 2);
        QVERIFY2(near(middle, color), qPrintable(describe(middle)));

        const QImage small = shown->render(QSize(kWidth / 20, kHeight / 20)).convertToFormat(QImage::Format_ARGB32);
        const QRgb reduced = small.pixel(at / 20);
        QVERIFY2(near(reduced, color), qPrintable(describe(reduced)));
    }

    void viewsAgreeWhereTheyOverlap_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("at");
        for (const char* kind : {"wmf", "emf"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("%s hatch", kind) << k << centredOn(kHatchBox.topLeft());
            QTest::addRow("%s pattern", kind) << k << centredOn(kPatternBox.bottomRight());
            QTest::addRow("%s clip hole", kind) << k << centredOn(kClipHole.topLeft());
            QTest::addRow("%s ellipse edge", kind) << k << centredOn(QPoint(kEllipseBox.left(), kEllipseBox.center().y()));
            QTest::addRow("%s bitmap middle", kind) << k << centredOn(kBitmapBox.center());
            QTest::addRow("%s text", kind) << k << kTextOrigin - QPoint(10, kTextPixels / 2);
        }
    }
    // A view shows exactly what a larger view scrolled a few pixels away
    // shows at the same place: brushes, edges, text and bitmaps belong to
    // the picture, not to the view that happens to show them.
    void viewsAgreeWhereTheyOverlap() {
        QFETCH(QString, kind);
        QFETCH(QPoint, at);
        const QPoint shift(13, 7);
        const QImage small = view(picture(kind), at);
        const QImage large = view(picture(kind), at - shift, kView + QSize(40, 30)).copy(QRect(shift, kView));
        QCOMPARE(small, large);
    }

    void patternBrushKeepsThePicturesGrid_data() { addKinds(); }
    // The pattern brush repeats its 8 x 8 cells from the picture's corner:
    // every visible pixel of the pattern box has the colour of its cell.
    void patternBrushKeepsThePicturesGrid() {
        QFETCH(QString, kind);
        const QPoint at = kPatternBox.center();
        const QImage seen = view(picture(kind), at);
        for (int y = 0; y < kView.height(); ++y)
            for (int x = 0; x < kView.width(); ++x) {
                const QPoint p = at + QPoint(x, y);
                const QColor want = ((p.x() % 8) / 2 + (p.y() % 8) / 2) % 2 ? kPatternB : kPatternA;
                if (seen.pixel(x, y) != want.rgb())
                    QFAIL(qPrintable(QStringLiteral("at %1, %2: %3").arg(p.x()).arg(p.y()).arg(describe(seen.pixel(x, y)))));
            }
    }

    void largeBitmapViewsShowTheirPart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QPoint>("offset"); // of the view from the box's corner
        for (const char* kind : {"wmf", "emf"})
            for (const auto& [name, box] : {std::pair{"upright", kPhotoBox}, std::pair{"turned over", kFlippedPhotoBox}})
                for (const auto& [where, offset] :
                     {std::pair{"top edge", QPoint(700, -100)}, std::pair{"middle", QPoint(500, 1000)},
                      std::pair{"bottom edge", QPoint(1700, 2200)}, std::pair{"left edge", QPoint(-150, 1500)}})
                    QTest::addRow("%s %s %s", kind, name, where) << QString::fromLatin1(kind) << box << offset;
    }
    // A view over part of a photo-sized bitmap, which decodes only the rows
    // it shows, shows what the whole bitmap drawn at once shows there (within
    // two levels, where smoothing starts from another row).
    void largeBitmapViewsShowTheirPart() {
        QFETCH(QString, kind);
        QFETCH(QRect, box);
        QFETCH(QPoint, offset);
        const QPoint corner = box.topLeft() - QPoint(200, 200);
        const QImage whole = view(picture(kind), corner, box.size() + QSize(400, 400));
        const QPoint at = box.topLeft() + offset;
        const QImage part = view(picture(kind), at);
        const int most = largestDifference(part, whole.copy(QRect(at - corner, kView)));
        QVERIFY2(most <= 2, qPrintable(QStringLiteral("differs by %1").arg(most)));
    }

    void largeBitmapsFaceTheRightWay_data() { addKinds(); }
    // Red grows to the right in both photos; green grows downwards in the
    // upright one and upwards in the one turned over.
    void largeBitmapsFaceTheRightWay() {
        QFETCH(QString, kind);
        for (const QRect& box : {kPhotoBox, kFlippedPhotoBox}) {
            const bool flipped = box == kFlippedPhotoBox;
            const QImage top = view(picture(kind), box.topLeft());
            const QImage bottom = view(picture(kind), box.bottomLeft() - QPoint(0, kView.height() - 1));
            const QRgb topLeft = top.pixel(5, 5), topRight = view(picture(kind), box.topRight() - QPoint(kView.width() - 1, 0)).pixel(kView.width() - 6, 5);
            const QRgb bottomLeft = bottom.pixel(5, kView.height() - 6);
            QVERIFY2(qRed(topLeft) < 20 && qRed(topRight) > 235, qPrintable(describe(topLeft) + describe(topRight)));
            QVERIFY2(flipped ? qGreen(topLeft) > 235 && qGreen(bottomLeft) < 20
                             : qGreen(topLeft) < 20 && qGreen(bottomLeft) > 235,
                     qPrintable(describe(topLeft) + describe(bottomLeft)));
        }
    }

    void hatchAndTextShow_data() { addKinds(); }
    // The hatched box shows both the hatch and its opaque ground, and the
    // text's view holds dark strokes on the picture's ground.
    void hatchAndTextShow() {
        QFETCH(QString, kind);
        const auto count = [](const QImage& image, const QColor& c) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += near(image.pixel(x, y), c) ? 1 : 0;
            return n;
        };
        const QImage hatch = view(picture(kind), kHatchBox.center());
        const int area = kView.width() * kView.height();
        QVERIFY2(count(hatch, kHatch) > area / 20, "no hatch lines");
        QVERIFY2(count(hatch, kHatchGround) > area / 2, "no hatch ground");
        QCOMPARE(count(hatch, kHatch) + count(hatch, kHatchGround), area);

        const QImage text = view(picture(kind), kTextOrigin - QPoint(0, kView.height() / 2));
        QVERIFY2(count(text, Qt::black) > area / 20, "no text");
        QVERIFY2(count(text, kGround) > area / 20, "no ground beside the text");
    }
};

QTEST_MAIN(HugeMetafileTest)
#include "test_huge_metafile.moc"
