// The process's CPU while a file plays with a progress timer ticking every
// millisecond, as on the sound and music pages.
#include "media/mci_control.h"
#include "media_bench_files.h"
#include "platform/controls/basic.h"
#include "platform/controls/progress_bar.h"
#include "platform/devices/soundfont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr double kGoalPercent = 5.0;

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Percent of one core used over `ms` of wall time while the event loop runs.
double measure(int ms) {
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    wait(ms);
    return 100.0 * (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}

// Plays `path` with a 1 ms timer copying Position into a bar; the median CPU
// over several windows. With an empty path only the timer runs.
double playing(const QString& path, int windows, int* ticks) {
    gb::ProgressBar bar;
    bar.resize(221, 29);
    bar.show();
    gb::MciControl mci;
    gb::Timer timer;
    timer.setInterval(1);
    int count = 0;
    QObject::connect(&timer, &gb::Timer::Timer_, &bar, [&] {
        bar.setValue(mci.Position());
        ++count;
    });
    if (!path.isEmpty()) {
        mci.setFileName(path);
        mci.setCommand(QStringLiteral("Open"));
        bar.setMax(mci.Length());
        mci.setCommand(QStringLiteral("Play"));
    }
    timer.setEnabled(true);
    wait(300); // past the start
    std::vector<double> runs;
    QElapsedTimer wall;
    wall.start();
    count = 0;
    for (int i = 0; i < windows; ++i)
        runs.push_back(measure(1000));
    if (ticks)
        *ticks = int(count * 1000 / std::max<qint64>(1, wall.elapsed()));
    mci.setCommand(QStringLiteral("Close"));
    return gbbench::median(runs);
}

void report(const char* name, double percent) {
    std::printf("figure %s: %.2f %% | goal: %.0f %% | ratio %.3f\n", name, percent, kGoalPercent,
                percent / kGoalPercent);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gbbench::MediaFiles files;
    const QString wave = files.wave(QStringLiteral("minute.wav"), 30);
    int ticks = 0;
    report("cpu_timer_only_percent", playing(QString(), 5, &ticks));
    report("cpu_wav_playing_percent", playing(wave, 7, &ticks));
    std::printf("# %d timer ticks per second while the wave played\n", ticks);
    if (gb::findSoundFont()) {
        const QString midi = files.midi(QStringLiteral("song.mid"), 400);
        report("cpu_midi_playing_percent", playing(midi, 7, &ticks));
    }
    return 0;
}
