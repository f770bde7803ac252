// Pictures on high-density screens: at natural size every picture pixel
// covers the same whole number of device pixels, in a scrolled view and in
// the full-screen window; stretched and zoomed pictures still fill their box;
// the program's artwork and button pictures draw from their doubled pixels at
// 200 % and from their own pixels at 100 %.
//
// Each screen scale runs in a child process of this test whose only screen
// has that device pixel ratio, as a user's session would.
#include "browse/full_screen.h"
#include "platform/controls/basic.h"
#include "platform/controls/image_box.h"
#include "platform/pictures/raster.h"
#include "platform/screen.h"
#include "shell/application.h"

#include <QApplication>
#include <QBuffer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>

namespace {

const QRgb kInk = qRgb(200, 0, 0);
const QRgb kPaper = qRgb(0, 0, 200);
const QRgb kGround = qRgb(0, 160, 0);
const QSize kChecker(41, 29);

// A BMP whose pixels alternate in both directions, read by the program's own
// decoder.
gb::PicturePtr checkerboard(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? kPaper : kInk);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    auto picture = gb::decodeRaster(bytes);
    return picture ? *picture : nullptr;
}

double screenRatio() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// What the window shows, in device pixels: the window painted as it paints
// into its backing store, at the screen's pixel ratio. (The offscreen
// platform's own grab gives logical pixels only.)
QImage deviceImage(QWidget* window) {
    QCoreApplication::processEvents();
    const QPixmap shot = window->grab();
    if (shot.size() != (QSizeF(window->size()) * window->devicePixelRatioF()).toSize())
        qWarning() << "grab of" << shot.size() << "for" << window->size() << "at" << window->devicePixelRatioF();
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

bool isPicture(QRgb c) {
    return (c & 0xffffff) == (kInk & 0xffffff) || (c & 0xffffff) == (kPaper & 0xffffff);
}

// The runs of equal colour along one line of picture pixels. Empty runs are
// never reported; `count` is the number of runs.
struct LineRuns {
    QList<int> lengths;
};

LineRuns runsAlong(const QImage& image, QPoint start, QPoint step, int length) {
    LineRuns out;
    QRgb last = 0;
    int run = 0;
    for (int i = 0; i < length; ++i) {
        const QRgb c = image.pixel(start + step * i);
        if (!isPicture(c)) {
            if (run)
                out.lengths << run;
            run = 0;
            continue;
        }
        if (run && c == last) {
            ++run;
        } else {
            if (run)
                out.lengths << run;
            run = 1;
        }
        last = c;
    }
    if (run)
        out.lengths << run;
    return out;
}

// Checks every row and column of the image: runs of picture colour are all
// `k` long, except the first and last of a line, which may be cut by the
// viewport's edge when `cut` is set. A whole picture shows `picture` runs
// across and down. Returns the first fault found, or an empty text.
QString unevenRuns(const QImage& image, int k, QSize picture, bool cut) {
    int rowsWithPicture = 0, columnsWithPicture = 0;
    const auto check = [&](const LineRuns& line, int expectedCount, const QString& where) -> QString {
        const QList<int>& l = line.lengths;
        for (int i = 0; i < l.size(); ++i) {
            const bool edge = i == 0 || i == l.size() - 1;
            if (l[i] == k || (cut && edge && l[i] < k))
                continue;
            QStringList all;
            for (int n : l)
                all << QString::number(n);
            return QStringLiteral("%1: runs %2, expected %3 each").arg(where, all.join(','), QString::number(k));
        }
        if (!cut && l.size() != expectedCount)
            return QStringLiteral("%1: %2 runs, expected %3").arg(where).arg(l.size()).arg(expectedCount);
        return {};
    };
    for (int y = 0; y < image.height(); ++y) {
        const LineRuns line = runsAlong(image, {0, y}, {1, 0}, image.width());
        if (line.lengths.isEmpty())
            continue;
        ++rowsWithPicture;
        if (QString fault = check(line, picture.width(), QStringLiteral("row %1").arg(y)); !fault.isEmpty())
            return fault;
    }
    for (int x = 0; x < image.width(); ++x) {
        const LineRuns line = runsAlong(image, {x, 0}, {0, 1}, image.height());
        if (line.lengths.isEmpty())
            continue;
        ++columnsWithPicture;
        if (QString fault = check(line, picture.height(), QStringLiteral("column %1").arg(x)); !fault.isEmpty())
            return fault;
    }
    if (!cut && (rowsWithPicture != picture.height() * k || columnsWithPicture != picture.width() * k))
        return QStringLiteral("the picture covers %1 x %2 device pixels, expected %3 x %4")
            .arg(columnsWithPicture)
            .arg(rowsWithPicture)
            .arg(picture.width() * k)
            .arg(picture.height() * k);
    return {};
}

void paintGround(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(kGround));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A window with a viewport that starts off the device-pixel grid at 125 %
// and 150 %, holding an image box, as the full-size views hold theirs.
struct ViewFixture {
    QWidget window;
    QWidget* viewport = nullptr;
    gb::ImageBox* box = nullptr;

    ViewFixture() {
        paintGround(&window);
        window.setFixedSize(300, 220);
        viewport = new QWidget(&window);
        paintGround(viewport);
        viewport->setGeometry(7, 5, 150, 100);
        box = new gb::ImageBox(viewport);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The viewport's area of the window in device pixels, its edges rounded
    // as the toolkit rounds a widget's clip.
    QImage viewportImage() {
        const double d = screenRatio();
        const QRect edges(int(std::lround(viewport->x() * d)), int(std::lround(viewport->y() * d)),
                          int(std::lround(viewport->width() * d)), int(std::lround(viewport->height() * d)));
        return deviceImage(&window).copy(edges);
    }
};

// Whether the picture file appears somewhere in `image`, laid over the
// button face it sits on (its transparent corner shows that face), each
// channel within `slack`.
bool showsPicture(const QImage& image, const QImage& picture, int slack) {
    const QImage art = picture.convertToFormat(QImage::Format_ARGB32);
    for (int oy = 0; oy + art.height() <= image.height(); ++oy)
        for (int ox = 0; ox + art.width() <= image.width(); ++ox) {
            const QRgb face = image.pixel(ox, oy);
            bool same = true;
            for (int y = 0; y < art.height() && same; ++y)
                for (int x = 0; x < art.width() && same; ++x) {
                    const QRgb a = image.pixel(ox + x, oy + y), src = art.pixel(x, y);
                    const int alpha = qAlpha(src);
                    const auto mix = [&](int s, int f) { return (s * alpha + f * (255 - alpha) + 127) / 255; };
                    same = std::abs(qRed(a) - mix(qRed(src), qRed(face))) <= slack &&
                           std::abs(qGreen(a) - mix(qGreen(src), qGreen(face))) <= slack &&
                           std::abs(qBlue(a) - mix(qBlue(src), qBlue(face))) <= slack;
                }
            if (same)
                return true;
        }
    return false;
}

} // namespace

// The checks for the one screen this process runs on.
class ScaledScreenChecks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        picture_ = checkerboard(kChecker);
        QVERIFY(picture_);
        k_ = std::max(1, int(std::floor(screenRatio() + 1e-6)));
    }

    // At natural size each picture pixel is a k x k square of device pixels,
    // with the view unscrolled and scrolled by amounts that are no multiple
    // of the screen's scale, and the box is just large enough to hold it.
    void naturalSizeInView_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("unscrolled") << 0 << 0;
        QTest::newRow("scrolled 97 x 83 twips") << -97 << -83;
        QTest::newRow("scrolled 1 x 29 twips") << -1 << -29;
        QTest::newRow("moved 22 x 38 twips") << 22 << 38;
    }
    void naturalSizeInView() {
        QFETCH(int, left);
        QFETCH(int, top);
        ViewFixture view;
        view.box->setStretch(false);
        view.box->setPicture(picture_);
        view.box->setLeft(left);
        view.box->setTop(top);
        const double d = screenRatio();
        QVERIFY2(view.box->width() * d >= kChecker.width() * k_ - 1e-6 &&
                     view.box->width() * d < kChecker.width() * k_ + d,
                 qPrintable(QStringLiteral("box %1 logical pixels wide").arg(view.box->width())));
        QVERIFY2(view.box->height() * d >= kChecker.height() * k_ - 1e-6 &&
                     view.box->height() * d < kChecker.height() * k_ + d,
                 qPrintable(QStringLiteral("box %1 logical pixels high").arg(view.box->height())));
        // Whatever of the picture the viewport clips away is not there to count.
        const QString fault = unevenRuns(deviceImage(&view.window), k_, kChecker, left < 0 || top < 0);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The full-screen window shows the picture at natural size with the same
    // whole squares of device pixels.
    void naturalSizeFullScreen() {
        gb::Form6 window;
        window.Form_Load(0, picture_);
        const gb::Screen& s = gb::Screen::current();
        window.Move(0, 0, s.widthTwips(), s.heightTwips());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString fault = unevenRuns(deviceImage(&window), k_, kChecker, false);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A stretched box and a zoomed one are filled by the picture edge to edge.
    void stretchAndZoomFillTheBox() {
        ViewFixture view;
        view.box->Move(0, 0, 1500, 1005);
        view.box->setStretch(true);
        view.box->setPicture(picture_);
        for (const char* step : {"stretched", "zoomed"}) {
            if (QByteArray(step) == "zoomed") {
                view.box->setWidthF(view.box->WidthF() * 1.1);
                view.box->setHeightF(view.box->HeightF() * 1.1);
            }
            const QImage shown = view.viewportImage();
            const double d = screenRatio();
            // The box's device pixels, less the ones its edges fall inside.
            const QRect inside(1, 1, int(std::floor(view.box->width() * d)) - 2,
                               int(std::floor(view.box->height() * d)) - 2);
            int ground = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    ground += !isPicture(shown.pixel(x, y));
            QVERIFY2(ground == 0, qPrintable(QStringLiteral("%1: %2 pixels of the box not covered")
                                                 .arg(QLatin1String(step))
                                                 .arg(ground)));
            // Past the box the viewport shows its own ground.
            QCOMPARE(shown.pixel(inside.right() + 3, inside.top()), kGround);
        }
    }

    // The About banner keeps its logical size on every screen and draws from
    // its doubled pixels at 200 %, from its own pixels at 100 %.
    void bannerPixels() {
        ViewFixture view;
        view.window.setFixedSize(400, 220);
        view.viewport->setGeometry(8, 6, 300, 100);
        view.box->setStretch(false);
        view.box->setPicture(gb::RasterPicture::artwork(QStringLiteral(":/about/banner.bmp")));
        QCOMPARE(QSize(view.box->Width(), view.box->Height()), QSize(168 * 15, 51 * 15));
        const double d = screenRatio();
        if (d != 1 && d != 2)
            return;
        const QImage expected = QImage(d == 2 ? QStringLiteral(":/about/banner@2x.png")
                                              : QStringLiteral(":/about/banner.bmp"))
                                    .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), QSize(168, 51) * int(d));
        const QImage shown = deviceImage(&view.window).copy(QRect(QPoint(8, 6) * int(d), expected.size()));
        QCOMPARE(shown, expected);
    }

    // A button's picture shows the pixels of its file at 100 % and of its
    // doubled file at 200 %.
    void buttonPictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("twips");
        for (const char* name : {"bulb", "stop", "zoomin", "zoomout"})
            QTest::newRow(name) << QString::fromLatin1(name) << QSize(735, 675);
        QTest::newRow("fullscreen") << QStringLiteral("fullscreen") << QSize(675, 315);
    }
    void buttonPictures() {
        QFETCH(QString, name);
        QFETCH(QSize, twips);
        const double d = screenRatio();
        if (d != 1 && d != 2)
            QSKIP("buttons are compared pixel for pixel at 100 % and 200 %");
        QWidget window;
        window.setFixedSize(120, 100);
        auto* button = new gb::CommandButton(&window);
        // No focus frame across the picture.
        button->setFocusPolicy(Qt::NoFocus);
        button->Move(150, 150, twips.width(), twips.height());
        button->setPicture(QStringLiteral(":/buttons/%1.png").arg(name), name);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString file =
            QStringLiteral(":/buttons/%1%2.png").arg(name, d == 2 ? QStringLiteral("@2x") : QString());
        const QImage picture(file);
        QVERIFY2(!picture.isNull(), qPrintable(file));
        QVERIFY2(showsPicture(deviceImage(&window), picture, 2),
                 qPrintable(QStringLiteral("%1 not on the button").arg(file)));
    }

private:
    gb::PicturePtr picture_;
    int k_ = 1;
};

// Runs the checks above on a screen of each scale.
class TestImageBoxScales : public QObject {
    Q_OBJECT

private slots:
    // At 100 %, 125 %, 150 % and 200 % pictures at natural size keep whole
    // squares of device pixels and the artwork looks as drawn.
    void onScreenScale_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("125 %") << 1.25;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void onScreenScale() {
        QFETCH(double, ratio);
        QTemporaryDir dir;
        const QString conf = dir.filePath(QStringLiteral("screen.json"));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("{\"windowFrameMargins\":false,\"screens\":[{\"name\":\"S1\",\"x\":0,\"y\":0,"
                                  "\"width\":1280,\"height\":960,\"logicalDpi\":96,\"logicalBaseDpi\":96,"
                                  "\"dpr\":%1}]}\n")
                       .arg(ratio)
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + conf);
        env.insert(QStringLiteral("GB_SCREEN_SCALE_CHECKS"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(240000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("GB_SCREEN_SCALE_CHECKS")) {
        gb::applyClassicLook(app);
        ScaledScreenChecks checks;
        return QTest::qExec(&checks, argc, argv);
    }
    TestImageBoxScales test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_image_box.moc"
