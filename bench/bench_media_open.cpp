// Time from the "Open" command to a known Length, for a wave file and a MIDI
// song, through the multimedia control and the real devices.
#include "media/mci_control.h"
#include "media_bench_files.h"
#include "platform/devices/soundfont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

constexpr double kGoalMs = 40.0;

// Opens `path` and reads Length; milliseconds taken, or -1 on failure.
double timeOpen(const QString& path) {
    gb::MciControl mci;
    mci.setWait(true);
    mci.setFileName(path);
    QElapsedTimer clock;
    clock.start();
    mci.setCommand(QStringLiteral("Open"));
    const qint32 length = mci.Length();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (length <= 0) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(mci.Error()));
        return -1;
    }
    mci.setCommand(QStringLiteral("Close"));
    return ms;
}

void report(const char* name, const std::vector<double>& runs) {
    const double m = gbbench::median(runs);
    std::printf("figure %s: %.2f ms | goal: %.0f ms | ratio %.3f\n", name, m, kGoalMs, m / kGoalMs);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gbbench::MediaFiles files;
    const QString wave = files.wave(QStringLiteral("ten-seconds.wav"), 10);
    const QString midi = files.midi(QStringLiteral("song.mid"), 400);
    constexpr int kRuns = 21;

    // The very first open right after the process started also waits for
    // GStreamer to start (and read its plugin registry).
    const double first = timeOpen(wave);
    std::printf("figure open_first_wav_ms: %.2f ms | goal: %.0f ms | ratio %.3f\n", first, kGoalMs, first / kGoalMs);

    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(timeOpen(wave));
    report("open_wav_ms", runs);

    if (!gb::findSoundFont()) {
        std::printf("# no SoundFont installed: MIDI figures skipped\n");
        return 0;
    }
    // The first song after the Music page was shown: the SoundFont was
    // loaded in the background while the user looked for a file (1 s here).
    gb::MciControl::prepare(QStringLiteral("sequencer"));
    {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double firstMidi = timeOpen(midi);
    std::printf("figure open_first_midi_after_page_ms: %.2f ms | goal: %.0f ms | ratio %.3f\n", firstMidi, kGoalMs,
                firstMidi / kGoalMs);

    // Each cold open loads the SoundFont into a new synthesizer.
    runs.clear();
    for (int i = 0; i < 7; ++i) {
        gb::setSoundFontCandidatesForTesting(std::nullopt); // empties the pool
        runs.push_back(timeOpen(midi));
    }
    report("open_midi_cold_ms", runs);
    // Later opens take a synthesizer that is already loaded.
    runs.clear();
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(timeOpen(midi));
    report("open_midi_ms", runs);
    return 0;
}
