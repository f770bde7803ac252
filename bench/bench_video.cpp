// Video device figures: open-to-Length time, frame draw time, and the
// process's CPU while a 320 x 240 clip plays with the progress timer.
#include "platform/devices/avivideo_device.h"
#include "platform/drives.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void figure(const char* name, double value, const char* unit, const char* refName, double ref,
            const char* refUnit) {
    std::printf("figure %s: %.3f %s | %s: %.3f %s | ratio %.3f\n", name, value, unit, refName, ref,
                refUnit, ref > 0 ? value / ref : 0.0);
}

// Runs the event loop for `ms` with a timer at the progress timers'
// interval that reads `read` on every tick, as the video player's progress
// timer does; CPU percent of one core over that time.
template <typename Read> double cpuPercentWithTimer(int ms, Read read) {
    QTimer tick;
    tick.setInterval(gb::kProgressTimerIntervalMs);
    volatile qint64 sink = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] { sink = read(); });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    tick.start();
    loop.exec();
    tick.stop();
    return 100.0 * (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("GLIMMERBOX_PREFIX", (dir.path() + "/prefix").toLocal8Bit());
    const gb::DriveMap drives = gb::DriveMap::system();
    if (!dir.isValid() || !drives.ensureCreated()) {
        std::fprintf(stderr, "cannot make a temporary prefix\n");
        return 1;
    }

    // A typical clip of the time: 320 x 240 Cinepak at 15 fps with MS ADPCM
    // sound, 6 seconds.
    const QString clip = dir.path() + "/BENCH.AVI";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=320x240:rate=15:duration=6", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=22050:duration=6", "-c:v", "cinepak",
                            "-c:a", "adpcm_ms", "-ac", "1", clip});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const QString winPath = *drives.toWindows(clip.toStdString());

    // Open to Length: the first open in the process, then the median of
    // later ones (each on a new device, as the player opens every clip).
    std::vector<double> opens;
    double first = 0;
    for (int i = 0; i < 16; ++i) {
        gb::AviVideoDevice device;
        QElapsedTimer t;
        t.start();
        const gb::Status s = device.open(winPath);
        const qint64 length = device.lengthMs();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!s || length <= 0) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(s.reason()));
            return 1;
        }
        (i == 0 ? first : opens.emplace_back()) = ms;
        device.close();
        QCoreApplication::processEvents();
    }
    figure("first_open_to_length", first, "ms", "goal", 40, "ms");
    figure("open_to_length", median(opens), "ms", "goal", 40, "ms");

    // Baseline: the progress timer with nothing open.
    gb::AviVideoDevice device;
    const double idleCpu = cpuPercentWithTimer(2000, [&] { return device.positionMs(); });

    // Playing: the progress timer reading Position while the clip plays.
    if (!device.open(winPath) || !device.play()) {
        std::fprintf(stderr, "cannot play the clip\n");
        return 1;
    }
    const double playCpu = cpuPercentWithTimer(5000, [&] { return device.positionMs(); });
    std::vector<double> draws;
    for (qint64 ns : device.recentDrawTimesNs())
        draws.push_back(double(ns) / 1e6);
    device.close();

    figure("frame_draw_320x240", median(draws), "ms", "frame interval at 15 fps", 1000.0 / 15,
           "ms");
    figure("cpu_playing_320x240_with_progress_timer", playCpu, "% of one core",
           "progress timer with nothing open", idleCpu, "% of one core");
    std::printf("(frames drawn: %zu)\n", draws.size());
    return 0;
}
