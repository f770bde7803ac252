// Which output the sound goes to: the sound server, else ALSA, else a silent
// sink that keeps real time. The machine's own outputs do not matter here:
// the test names the outputs to try, a sound server that does not exist and
// ALSA's "null" device, which every ALSA installation has.
#include "platform/devices/audio_output.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {

// A quarter of a second of a 440 Hz tone.
class Tone final : public gb::AudioProducer {
public:
    int sampleRate() const override { return 44100; }
    int channels() const override { return 2; }
    qint64 render(float* out, qint64 frames) override {
        const qint64 n = std::min(frames, kFrames - next_);
        for (qint64 i = 0; i < n; ++i) {
            const float v = 0.2f * float(std::sin(2 * M_PI * 440.0 * double(next_ + i) / 44100.0));
            out[2 * i] = out[2 * i + 1] = v;
        }
        next_ += n;
        return n;
    }
    bool seekToFrame(qint64 frame) override {
        next_ = std::clamp<qint64>(frame, 0, kFrames);
        return true;
    }

private:
    static constexpr qint64 kFrames = 44100 / 4;
    qint64 next_ = 0;
};

} // namespace

class TestAudioOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    // The first output that opens is used; one that cannot open (no sound
    // server, no such device, no such element) passes the sound on to the
    // next, and the silent sink takes it when none opens. Whichever it is,
    // the sound plays to its end.
    void firstOutputThatOpensPlays_data();
    void firstOutputThatOpensPlays();
};

void TestAudioOutput::initTestCase() {
    // Whatever server this machine runs, the test's "pulsesink" finds none.
    qputenv("PULSE_SERVER", "unix:/nonexistent/glimmerbox-test-no-server");
    QVERIFY2(gb::AudioOutput::initialise().ok(), qPrintable(gb::AudioOutput::initialise().reason()));
}

void TestAudioOutput::cleanup() {
    gb::AudioOutput::setAutomaticOutputs(gb::AudioOutput::defaultAutomaticOutputs());
}

void TestAudioOutput::firstOutputThatOpensPlays_data() {
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no server: ALSA") << QStringList{"pulsesink", "alsasink:null"} << "alsasink";
    QTest::newRow("ALSA first") << QStringList{"alsasink:null", "pulsesink"} << "alsasink";
    QTest::newRow("no server, no device: silent sink")
        << QStringList{"pulsesink", "alsasink:glimmerbox-no-such-device"} << "fakesink";
    QTest::newRow("unknown element skipped") << QStringList{"glimmerboxnosuchsink", "alsasink:null"}
                                             << "alsasink";
    QTest::newRow("nothing to try: silent sink") << QStringList{} << "fakesink";
}

void TestAudioOutput::firstOutputThatOpensPlays() {
    QFETCH(QStringList, outputs);
    QFETCH(QString, expected);
    gb::AudioOutput::setAutomaticOutputs(outputs);
    gb::AudioOutput output(std::make_unique<Tone>());
    QVERIFY2(output.start().ok(), "the output did not start");
    QCOMPARE(output.sinkName(), expected);
    QSignalSpy finished(&output, &gb::AudioOutput::finished);
    QSignalSpy failed(&output, &gb::AudioOutput::failed);
    QVERIFY(output.play().ok());
    QVERIFY2(finished.wait(5000), "the sound never ended");
    QCOMPARE(failed.count(), 0);
    QCOMPARE(output.positionMs(), 250);
}

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "test_audio_output.moc"
