// The avivideo device: real libmpv playback of clips in period codecs, with
// no sound server, and the device's own video window.
#include "platform/devices/avivideo_device.h"
#include "platform/devices/video_window.h"
#include "support/video_clips.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <limits>
#include <QProcess>
#include <QTest>

using gb::AviVideoDevice;
using gb::MediaDevice;
using gb::VideoWindow;

namespace {

QList<VideoWindow*> visibleVideoWindows() {
    QList<VideoWindow*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<VideoWindow*>(w); v && v->isVisible())
            shown << v;
    return shown;
}

// Lets the event loop deliver queued frames and deleted windows.
void settle(int ms = 50) { QTest::qWait(ms); }

} // namespace

class TestAviVideo : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QTemporaryDir prefix_;
    QString clip(const gbtest::ClipCodec& codec, int frames, int fps = 10) {
        QString error;
        const QString path = gbtest::makeClip(dir_.path(), codec, frames, fps, &error);
        if (path.isEmpty())
            qWarning("%s", qPrintable(error));
        return path;
    }
    QString rleClip() { return gbtest::writeMsRleAvi(dir_.path(), "MSRLE8.AVI", 10, 10); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(prefix_.isValid());
        QVERIFY(gbtest::usePrefix(prefix_.path()));
        // No sound server: the device must fall back to its silent output.
        qputenv("PULSE_SERVER", "unix:/nonexistent");
    }

    void playsPeriodCodecs_data();
    void playsPeriodCodecs();
    void stopKeepsPositionAndPlayResumes();
    void openingAnotherClipReplacesTheFirst();
    void closingTheWindowStopsAndPlayShowsItAgain();
    void refusesFilesThatAreNotClips_data();
    void refusesFilesThatAreNotClips();
    void damagedClipsNeverHang_data();
    void damagedClipsNeverHang();
    void commandsWithNothingOpenChangeNothing();
    void placementLeavesMainWindowFree_data();
    void placementLeavesMainWindowFree();
    void opensBesideTheActiveWindow();
    void framesAreOpaque();
};

void TestAviVideo::playsPeriodCodecs_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("msRle");
    for (const gbtest::ClipCodec& codec : gbtest::periodCodecs())
        QTest::newRow(qPrintable(codec.name)) << clip(codec, 10) << codec.tolerance << false;
    QTest::newRow("ms rle 8-bit") << rleClip() << 0 << true;
}

// Each period codec opens with its exact length, shows its first frame in
// true colours in a window titled and sized after the clip, plays in real
// time and reports Done with its last frame on screen and the clip open.
void TestAviVideo::playsPeriodCodecs() {
    QFETCH(QString, path);
    QFETCH(int, tolerance);
    QFETCH(bool, msRle);
    QVERIFY(!path.isEmpty());
    const QString winPath = gbtest::windowsPathOf(path);
    AviVideoDevice device;
    QSignalSpy done(&device, &MediaDevice::done);

    const gb::Status opened = device.open(winPath);
    QVERIFY2(opened.ok(), qPrintable(opened.reason()));
    QVERIFY(qAbs(device.lengthMs() - 1000) <= 10);
    QCOMPARE(device.mode(), MediaDevice::Mode::Stopped);
    VideoWindow* window = device.window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->parentWidget());
    QCOMPARE(window->windowTitle(), winPath.section(QLatin1Char('\\'), -1));
    QCOMPARE(window->size(), QSize(gbtest::kClipWidth, gbtest::kClipHeight));
    // Whole in sight, in the middle of the screen.
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY(screen.contains(window->geometry()));
    QVERIFY((window->geometry().center() - screen.center()).manhattanLength() <= 2);
    QTRY_VERIFY(window->framesShown() > 0);
    QString why;
    QVERIFY2(gbtest::showsPattern(window->grab().toImage(), 0, tolerance, msRle, &why),
             qPrintable(why));
    QCOMPARE(device.positionMs(), 0);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(device.play().ok());
    QCOMPARE(device.mode(), MediaDevice::Mode::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(device.mode(), MediaDevice::Mode::Stopped);
    QCOMPARE(device.positionMs(), device.lengthMs());
    settle();
    QVERIFY(device.window() && device.window()->isVisible());
    QVERIFY2(gbtest::showsPattern(window->grab().toImage(), 1, tolerance, msRle, &why),
             qPrintable(why));
    settle(200);
    QCOMPARE(done.count(), 1);
}

// Position advances in real time while playing, Stop freezes it, Play goes
// on from there, and Play after the end starts the clip again.
void TestAviVideo::stopKeepsPositionAndPlayResumes() {
    const QString path = clip(gbtest::periodCodecs().at(1), 30); // 3 s with sound
    QVERIFY(!path.isEmpty());
    AviVideoDevice device;
    QSignalSpy done(&device, &MediaDevice::done);
    QVERIFY(device.open(gbtest::windowsPathOf(path)).ok());
    QVERIFY(qAbs(device.lengthMs() - 3000) <= 30);

    QString why;
    QElapsedTimer clock;
    QVERIFY(device.play().ok());
    clock.start();
    QTest::qWait(800);
    const qint64 playing = device.positionMs();
    QVERIFY2(gbtest::keepsRealTime(playing, clock.elapsed(), &why), qPrintable(why));

    QVERIFY(device.stop().ok());
    QCOMPARE(device.mode(), MediaDevice::Mode::Stopped);
    const qint64 stopped = device.positionMs();
    QTest::qWait(400);
    QCOMPARE(device.positionMs(), stopped);

    QVERIFY(device.play().ok());
    clock.restart();
    QTest::qWait(500);
    const qint64 resumed = device.positionMs();
    QVERIFY2(gbtest::keepsRealTime(resumed - stopped, clock.elapsed(), &why), qPrintable(why));
    QCOMPARE(done.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
    QCOMPARE(device.positionMs(), device.lengthMs());
    QVERIFY(device.play().ok());
    clock.restart();
    QTest::qWait(300);
    const qint64 again = device.positionMs();
    QVERIFY2(gbtest::keepsRealTime(again, clock.elapsed(), &why), qPrintable(why));
}

// Opening a second clip closes the first: one window remains, titled with
// the second clip, and Close takes that window away too.
void TestAviVideo::openingAnotherClipReplacesTheFirst() {
    const QString first = clip(gbtest::periodCodecs().at(0), 30);
    const QString second = rleClip();
    AviVideoDevice device;
    QVERIFY(device.open(gbtest::windowsPathOf(first)).ok());
    QVERIFY(device.play().ok());
    QTest::qWait(200);
    QVERIFY(device.open(gbtest::windowsPathOf(second)).ok());
    settle();
    const QList<VideoWindow*> shown = visibleVideoWindows();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->windowTitle(), QStringLiteral("MSRLE8.AVI"));
    QCOMPARE(device.mode(), MediaDevice::Mode::Stopped);
    QCOMPARE(device.lengthMs(), 1000);

    device.close();
    settle();
    QVERIFY(visibleVideoWindows().isEmpty());
    QVERIFY(!device.window());
    QCOMPARE(device.lengthMs(), 0);
    QCOMPARE(device.positionMs(), 0);
    QCOMPARE(device.mode(), MediaDevice::Mode::NotOpen);
}

// The user closing the video window stops the clip where it was; Play
// brings the window back and goes on.
void TestAviVideo::closingTheWindowStopsAndPlayShowsItAgain() {
    const QString path = clip(gbtest::periodCodecs().at(0), 30);
    AviVideoDevice device;
    QVERIFY(device.open(gbtest::windowsPathOf(path)).ok());
    QVERIFY(device.play().ok());
    QTest::qWait(300);
    QVERIFY(device.window()->close());
    QVERIFY(!device.window()->isVisible());
    QCOMPARE(device.mode(), MediaDevice::Mode::Stopped);
    const qint64 stopped = device.positionMs();
    QTest::qWait(200);
    QCOMPARE(device.positionMs(), stopped);
    QVERIFY(device.play().ok());
    QVERIFY(device.window()->isVisible());
    QTRY_VERIFY(device.positionMs() > stopped);
}

void TestAviVideo::refusesFilesThatAreNotClips_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reasonPart");
    const QString d = dir_.path();
    QFile(d + "/EMPTY.AVI").open(QIODevice::WriteOnly);
    {
        QFile f(d + "/NOISE.AVI");
        f.open(QIODevice::WriteOnly);
        QByteArray noise;
        for (int i = 0; i < 20000; ++i)
            noise.append(char((i * 7919 + 13) % 251));
        f.write(noise);
    }
    {
        QFile f(d + "/README.MOV");
        f.open(QIODevice::WriteOnly);
        f.write("This is a plain text file, not a movie.\r\n");
    }
    QDir(d).mkdir("FOLDER.AVI");
    QTest::newRow("missing") << d + "/MISSING.AVI" << "does not exist";
    QTest::newRow("empty") << d + "/EMPTY.AVI" << "empty";
    QTest::newRow("folder") << d + "/FOLDER.AVI" << "folder";
    QTest::newRow("noise") << d + "/NOISE.AVI" << "not a video clip";
    QTest::newRow("text") << d + "/README.MOV" << "not a video clip";
}

// A file that is no clip is refused with a readable reason, leaving nothing
// open and no window behind.
void TestAviVideo::refusesFilesThatAreNotClips() {
    QFETCH(QString, path);
    QFETCH(QString, reasonPart);
    AviVideoDevice device;
    QString winPath = gbtest::windowsPathOf(path);
    if (winPath.isEmpty()) // a missing file: build its Windows path by hand
        winPath = gbtest::windowsPathOf(dir_.path()) + "\\MISSING.AVI";
    const gb::Status opened = device.open(winPath);
    QVERIFY(!opened.ok());
    QVERIFY2(opened.reason().contains(reasonPart, Qt::CaseInsensitive),
             qPrintable(opened.reason()));
    settle();
    QVERIFY(visibleVideoWindows().isEmpty());
    QCOMPARE(device.mode(), MediaDevice::Mode::NotOpen);
    QCOMPARE(device.lengthMs(), 0);
    QCOMPARE(device.positionMs(), 0);
    QVERIFY(!device.play().ok());
}

void TestAviVideo::damagedClipsNeverHang_data() {
    QTest::addColumn<QString>("path");
    const QString good = clip(gbtest::periodCodecs().at(0), 30);
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile out(dir_.path() + "/" + name);
        out.open(QIODevice::WriteOnly);
        out.write(data);
        return out.fileName();
    };
    QTest::newRow("header only") << write("HEADER.AVI", bytes.left(200));
    QTest::newRow("cut in half") << write("HALF.AVI", bytes.left(bytes.size() / 2));
    QByteArray scribbled = bytes;
    for (qsizetype i = scribbled.size() / 4; i < scribbled.size(); i += 97)
        scribbled[i] = char(scribbled[i] ^ 0x5a);
    QTest::newRow("scribbled") << write("SCRIBBLE.AVI", scribbled);
}

// A truncated or corrupted clip either is refused with a reason or plays
// to an end and reports Done; it never crashes or hangs.
void TestAviVideo::damagedClipsNeverHang() {
    QFETCH(QString, path);
    AviVideoDevice device;
    QSignalSpy done(&device, &MediaDevice::done);
    const gb::Status opened = device.open(gbtest::windowsPathOf(path));
    if (!opened.ok()) {
        QVERIFY(!opened.reason().isEmpty());
        QCOMPARE(device.mode(), MediaDevice::Mode::NotOpen);
        return;
    }
    QVERIFY(device.play().ok());
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 8000);
    device.close();
}

// With nothing open every command fails with a reason and changes nothing;
// Length and Position read 0.
void TestAviVideo::commandsWithNothingOpenChangeNothing() {
    AviVideoDevice device;
    QVERIFY(!device.play().ok());
    QVERIFY(!device.stop().ok());
    QVERIFY(!device.seek(100).ok());
    device.close();
    QCOMPARE(device.mode(), MediaDevice::Mode::NotOpen);
    QCOMPARE(device.lengthMs(), 0);
    QCOMPARE(device.positionMs(), 0);
    QVERIFY(visibleVideoWindows().isEmpty());
}

namespace {

// The least area of `avoid` that a window of `outer` size covers anywhere
// wholly inside `area`, found by trying every position.
qint64 leastOverlap(const QRect& avoid, QSize outer, const QRect& area) {
    qint64 least = std::numeric_limits<qint64>::max();
    for (int y = area.top(); y + outer.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + outer.width() <= area.right() + 1; ++x) {
            const QRect both = QRect(QPoint(x, y), outer) & avoid;
            least = std::min(least, both.isEmpty() ? 0 : qint64(both.width()) * both.height());
        }
    return least;
}

QRect centredIn(const QRect& area, QSize size) {
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace

void TestAviVideo::placementLeavesMainWindowFree_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QSize>("videoFrame");
    QTest::addColumn<QString>("side");
    // The main window with its frame (405 x 421) and clips with theirs.
    const QSize main(405, 421);
    const QRect small(0, 0, 1024, 768), wide(0, 0, 1920, 1080);
    const QRect tiny(0, 0, 640, 480);
    QTest::newRow("centred on 1024x768, 176x144 clip")
        << small << centredIn(small, main) << QSize(186, 174) << "right";
    QTest::newRow("centred on a wide screen, 320x240 clip")
        << wide << centredIn(wide, main) << QSize(330, 270) << "right";
    QTest::newRow("at the right edge") << small << QRect(QPoint(619, 100), main)
                                       << QSize(330, 270) << "left";
    QTest::newRow("at the left edge") << small << QRect(QPoint(0, 100), main)
                                      << QSize(330, 270) << "right";
    QTest::newRow("a panel along the top: below it")
        << small << QRect(0, 0, 1024, 400) << QSize(330, 270) << "below";
    QTest::newRow("a panel along the bottom: above it")
        << small << QRect(0, 368, 1024, 400) << QSize(330, 270) << "above";
    QTest::newRow("centred on 1024x768, 320x240 clip: no room")
        << small << centredIn(small, main) << QSize(330, 270) << "least";
    QTest::newRow("640x480 screen: no room") << tiny << centredIn(tiny, main) << QSize(330, 270)
                                             << "least";
    QTest::newRow("work area below a top panel, no room")
        << QRect(0, 30, 800, 570) << QRect(QPoint(197, 120), main) << QSize(330, 270) << "least";
}

// The video window goes where it leaves the main window free whenever the
// screen has room: right of it, else left, below, above; with no room, the
// place on the screen that covers the least of it. It is always whole on
// the screen.
void TestAviVideo::placementLeavesMainWindowFree() {
    QFETCH(QRect, area);
    QFETCH(QRect, mainFrame);
    QFETCH(QSize, videoFrame);
    QFETCH(QString, side);
    const QRect placed(gb::placeBeside(mainFrame, videoFrame, area), videoFrame);
    QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height())));
    if (side == QLatin1String("least")) {
        const QRect both = placed & mainFrame;
        QCOMPARE(qint64(both.width()) * both.height(), leastOverlap(mainFrame, videoFrame, area));
        QVERIFY(!both.isEmpty());
        return;
    }
    QVERIFY(!placed.intersects(mainFrame));
    if (side == QLatin1String("right"))
        QCOMPARE(placed.left(), mainFrame.right() + 1);
    else if (side == QLatin1String("left"))
        QCOMPARE(placed.right(), mainFrame.left() - 1);
    else if (side == QLatin1String("below"))
        QCOMPARE(placed.top(), mainFrame.bottom() + 1);
    else
        QCOMPARE(placed.bottom(), mainFrame.top() - 1);
}

// A clip opened from the main window shows its window beside it, not over
// its stop and play buttons, and whole on the screen.
void TestAviVideo::opensBesideTheActiveWindow() {
    const QString path = clip(gbtest::periodCodecs().at(0), 10);
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(centredIn(screen, QSize(397, 393)));
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    AviVideoDevice device;
    QVERIFY(device.open(gbtest::windowsPathOf(path)).ok());
    VideoWindow* window = device.window();
    QVERIFY(window && window->isVisible());
    QVERIFY(screen.contains(window->frameGeometry()));
    QVERIFY2(!window->frameGeometry().intersects(main.frameGeometry()),
             qPrintable(QStringLiteral("video at %1,%2").arg(window->x()).arg(window->y())));
    device.close();
    settle();
}

// Every pixel of every frame the window receives is opaque, also where the
// picture is black: a compositor must not show the desktop through it.
void TestAviVideo::framesAreOpaque() {
    const QString path = dir_.path() + "/BLACK.AVI";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "color=black:size=176x144:rate=10:duration=1", "-c:v", "mjpeg",
                            path});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    AviVideoDevice device;
    QVERIFY(device.open(gbtest::windowsPathOf(path)).ok());
    VideoWindow* window = device.window();
    QVERIFY(window);
    int checked = 0;
    int lastSeen = 0;
    QString why;
    const auto checkFrame = [&] {
        if (window->framesShown() == lastSeen)
            return;
        lastSeen = window->framesShown();
        const QImage& frame = window->frame();
        // The bytes as handed over, not pixel(), which adds the alpha itself.
        for (int y = 0; y < frame.height() && why.isEmpty(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                if ((line[x] >> 24) != 0xff) {
                    why = QStringLiteral("frame %1, pixel %2,%3: %4")
                              .arg(lastSeen)
                              .arg(x)
                              .arg(y)
                              .arg(line[x], 8, 16, QLatin1Char('0'));
                    break;
                }
        }
        ++checked;
    };
    QTRY_VERIFY(window->framesShown() > 0);
    checkFrame();
    QVERIFY(device.play().ok());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 700 && why.isEmpty()) {
        QTest::qWait(5);
        checkFrame();
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(checked >= 3);
}

QTEST_MAIN(TestAviVideo)
#include "test_avivideo.moc"
