// The process's CPU with the whole program's main window up: idle, with the
// sound page's progress timer running from start-up as it does, and while a
// wave file and a MIDI song play with their pages' progress timers.
#include "media/mci_control.h"
#include "media_bench_files.h"
#include "platform/controls/basic.h"
#include "platform/controls/progress_bar.h"
#include "platform/devices/soundfont.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr double kGoalPercent = 5.0;
constexpr double kIdleGoalPercent = 0.3;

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

// Counts a timer's ticks.
struct TickCounter {
    explicit TickCounter(gb::Timer* timer) {
        QObject::connect(timer, &gb::Timer::Timer_, [this] { ++ticks; });
    }
    int ticks = 0;
};

// The median CPU over `windows` seconds of the running program; `ticks`
// gets the timer's ticks per second over that time.
double idleFor(int windows, TickCounter& counter, int* ticks) {
    std::vector<double> runs;
    QElapsedTimer wall;
    wall.start();
    counter.ticks = 0;
    for (int i = 0; i < windows; ++i)
        runs.push_back(measure(1000));
    if (ticks)
        *ticks = int(counter.ticks * 1000 / std::max<qint64>(1, wall.elapsed()));
    return gbbench::median(runs);
}

// Plays `path` on a page's multimedia control with the page's progress
// timer, as the page's handler does; the median CPU over several windows.
double playing(gb::MciControl& mci, gb::Timer& timer, const QString& path, int windows, int* ticks) {
    TickCounter counter(&timer);
    mci.setFileName(path);
    mci.setCommand(QStringLiteral("Open"));
    mci.setCommand(QStringLiteral("Play"));
    timer.setEnabled(true);
    wait(300); // past the start
    const double cpu = idleFor(windows, counter, ticks);
    mci.setCommand(QStringLiteral("Close"));
    return cpu;
}

void report(const char* name, double percent, double goal) {
    std::printf("figure %s: %.2f %% | goal: %.1f %% | ratio %.3f\n", name, percent, goal, percent / goal);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gb::applyClassicLook(app);
    gbbench::MediaFiles files;
    const gb::DriveMap drives = gb::DriveMap::system();
    gb::Files(drives).writeLine(QStringLiteral("c:\\windir.cfg"), QStringLiteral("C:\\WINDOWS\\"));
    auto form = gb::Form5(gb::Files(drives), gb::Dialogs::current()).Form_Load();
    if (!form)
        qFatal("the main window did not load");
    wait(500);

    int ticks = 0;
    TickCounter soundTicks(form->Timer2);
    report("cpu_idle_program_percent", idleFor(7, soundTicks, &ticks), kIdleGoalPercent);
    std::printf("# %d progress timer ticks per second while idle\n", ticks);

    const QString wave = files.wave(QStringLiteral("minute.wav"), 30);
    report("cpu_wav_playing_percent", playing(*form->MMControl2, *form->Timer2, wave, 7, &ticks),
           kGoalPercent);
    std::printf("# %d timer ticks per second while the wave played\n", ticks);
    if (gb::findSoundFont()) {
        const QString midi = files.midi(QStringLiteral("song.mid"), 400);
        report("cpu_midi_playing_percent", playing(*form->MMControl3, *form->Timer3, midi, 7, &ticks),
               kGoalPercent);
    }
    return 0;
}
