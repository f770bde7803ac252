// The multimedia control: command words, Wait and Notify, Length and
// Position, Done, and commands that do not fit the state.
#include "media/mci_control.h"
#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"
#include "support/media_fixtures.h"

#include <sndfile.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace gbtest;

class TestMciControl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // With nothing open, Length and Position read 0 and every command that
    // needs a device is recorded as failed without changing anything.
    void nothingOpen_data();
    void nothingOpen();
    // Command words match in any letter case.
    void commandsIgnoreCase_data();
    void commandsIgnoreCase();
    // The device comes from DeviceType, or from the extension when it is
    // empty; a file no device plays leaves the control closed with a reason.
    void deviceChoice_data();
    void deviceChoice();
    // A second Open fails and leaves the first file open and playing.
    void secondOpenChangesNothing();
    // Play with Wait returns after the end; Wait and Notify then read false,
    // and the next Play returns at once.
    void waitAppliesToOneCommand();
    // The end of playback raises Done once, and a Done handler may stop and
    // close the control.
    void doneAtTheEndAndCloseFromDone();
    // A Done still queued for a closed file is not delivered after the next
    // file opened.
    void staleDoneIsDropped();
    // Notify raises Done after a command that completed.
    void notifyRaisesDone();
    // TimeFormat 0 and 2 both give milliseconds.
    void timeFormats();
    // Prev goes back to the start of a file; Prev's button raises its click
    // and completed events around the command, and a cancel stops it.
    void prevButton();
    // A failure while playing is recorded in Error and raises Done once with
    // the failure code, and no Done for the end; the next command clears it.
    void playbackFailureRaisesDoneOnce();

private:
    QString wave(const QString& name, int ms);
    std::unique_ptr<MediaFolder> folder_;
};

void TestMciControl::initTestCase() {
    folder_ = std::make_unique<MediaFolder>();
    QVERIFY(folder_->ok());
    gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake);
}

QString TestMciControl::wave(const QString& name, int ms) {
    writeWave(folder_->hostPath(name), SF_FORMAT_PCM_16, 22050, 1, qint64(22050) * ms / 1000);
    return folder_->windowsPath(name);
}

void TestMciControl::nothingOpen_data() {
    QTest::addColumn<QString>("command");
    for (const char* c : {"Stop", "stop", "Close", "CLOSE", "Unload", "UNLOAD", "PLAY", "Pause", "Seek", "Prev",
                          "Next", "Eject", "Record"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestMciControl::nothingOpen() {
    QFETCH(QString, command);
    gb::MciControl mci;
    QSignalSpy done(&mci, &gb::MciControl::Done);
    QCOMPARE(mci.Length(), 0);
    QCOMPARE(mci.Position(), 0);
    mci.setCommand(command);
    QVERIFY(!mci.Error().isEmpty());
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModeNotOpen));
    QCOMPARE(mci.Length(), 0);
    QCOMPARE(mci.Position(), 0);
    QCOMPARE(mci.Track(), 0);
    QCOMPARE(mci.commandLog(), QStringList{command});
    QTest::qWait(20);
    QVERIFY(done.isEmpty());
}

void TestMciControl::commandsIgnoreCase_data() {
    QTest::addColumn<QString>("play");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("close");
    QTest::newRow("upper") << "PLAY" << "STOP" << "CLOSE";
    QTest::newRow("lower") << "play" << "stop" << "close";
    QTest::newRow("mixed") << "Play" << "Stop" << "Close";
    QTest::newRow("odd") << "pLaY" << "sToP" << "cLoSe";
}

void TestMciControl::commandsIgnoreCase() {
    QFETCH(QString, play);
    QFETCH(QString, stop);
    QFETCH(QString, close);
    gb::MciControl mci;
    mci.setFileName(wave(QStringLiteral("case.wav"), 2000));
    mci.setCommand(QStringLiteral("oPEN"));
    QVERIFY2(mci.Error().isEmpty(), qPrintable(mci.Error()));
    QCOMPARE(mci.Length(), 2000);
    mci.setCommand(play);
    QVERIFY(mci.Error().isEmpty());
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModePlay));
    QTest::qWait(150);
    mci.setCommand(stop);
    QVERIFY(mci.Error().isEmpty());
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModeStop));
    const qint32 at = mci.Position();
    QVERIFY2(at >= 100 && at <= 250, qPrintable(QString::number(at)));
    mci.setCommand(QStringLiteral("Unload"));
    QVERIFY(mci.Error().isEmpty());
    QCOMPARE(mci.Position(), at);
    mci.setCommand(close);
    QVERIFY(mci.Error().isEmpty());
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModeNotOpen));
    QCOMPARE(mci.Length(), 0);
    QCOMPARE(mci.Position(), 0);
}

void TestMciControl::deviceChoice_data() {
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedType"); // empty: open fails
    QTest::newRow("wav by extension") << "" << "a.wav" << "waveaudio";
    QTest::newRow("WAV upper case") << "" << "B.WAV" << "waveaudio";
    QTest::newRow("mid by extension") << "" << "c.mid" << "sequencer";
    QTest::newRow("rmi by extension") << "" << "d.rmi" << "sequencer";
    QTest::newRow("waveaudio by type") << "WaveAudio" << "e.snd" << "waveaudio";
    QTest::newRow("unknown extension") << "" << "f.xyz" << "";
    QTest::newRow("unknown type") << "laserdisc" << "g.wav" << "";
}

void TestMciControl::deviceChoice() {
    QFETCH(QString, deviceType);
    QFETCH(QString, name);
    QFETCH(QString, expectedType);
    const bool midi = name.endsWith(QLatin1String(".mid")) || name.endsWith(QLatin1String(".rmi"));
    const QString path = midi ? folder_->write(name, midiFormat0()) : wave(name, 300);
    gb::MciControl mci;
    mci.setDeviceType(deviceType);
    mci.setFileName(path);
    mci.setCommand(QStringLiteral("Open"));
    if (expectedType.isEmpty()) {
        QVERIFY(!mci.Error().isEmpty());
        QVERIFY(!mci.device());
        QCOMPARE(mci.Length(), 0);
        return;
    }
    if (midi && !mci.Error().isEmpty())
        QSKIP(qPrintable(mci.Error()));
    QVERIFY2(mci.Error().isEmpty(), qPrintable(mci.Error()));
    QCOMPARE(mci.device()->type(), expectedType);
    QVERIFY(mci.Length() > 0);
}

void TestMciControl::secondOpenChangesNothing() {
    gb::MciControl mci;
    mci.setFileName(wave(QStringLiteral("first.wav"), 1500));
    mci.setCommand(QStringLiteral("Open"));
    mci.setCommand(QStringLiteral("PLAY"));
    mci.setFileName(wave(QStringLiteral("second.wav"), 700));
    mci.setCommand(QStringLiteral("Open"));
    QVERIFY(!mci.Error().isEmpty());
    QCOMPARE(mci.Length(), 1500);
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModePlay));
}

void TestMciControl::waitAppliesToOneCommand() {
    gb::MciControl mci;
    QSignalSpy done(&mci, &gb::MciControl::Done);
    mci.setFileName(wave(QStringLiteral("wait.wav"), 400));
    mci.setWait(true);
    mci.setCommand(QStringLiteral("Open"));
    QVERIFY(!mci.Wait());
    mci.setWait(true);
    QElapsedTimer clock;
    clock.start();
    mci.setCommand(QStringLiteral("play"));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= 370 && took <= 600, qPrintable(QString::number(took)));
    QCOMPARE(mci.Position(), 400);
    QVERIFY(!mci.Wait());
    QVERIFY(mci.Error().isEmpty());

    // Without Wait, playing again (from the start, as it had ended) returns
    // at once.
    clock.restart();
    mci.setCommand(QStringLiteral("PLAY"));
    QVERIFY(clock.elapsed() < 100);
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModePlay));
    QTRY_VERIFY_WITH_TIMEOUT(done.count() >= 2, 2000);
}

void TestMciControl::doneAtTheEndAndCloseFromDone() {
    gb::MciControl mci;
    mci.setFileName(wave(QStringLiteral("end.wav"), 500));
    mci.setCommand(QStringLiteral("Open"));
    QElapsedTimer clock;
    qint64 doneAt = -1;
    int doneCount = 0;
    connect(&mci, &gb::MciControl::Done, this, [&] {
        doneAt = clock.elapsed();
        ++doneCount;
        mci.setCommand(QStringLiteral("Stop"));
        mci.setCommand(QStringLiteral("UNLOAD"));
        mci.setCommand(QStringLiteral("CLOSE"));
    });
    clock.start();
    mci.setCommand(QStringLiteral("PLAY"));
    QTRY_VERIFY_WITH_TIMEOUT(doneCount > 0, 2000);
    QVERIFY2(doneAt >= 470 && doneAt <= 600, qPrintable(QString::number(doneAt)));
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModeNotOpen));
    QVERIFY(mci.Error().isEmpty());
    QCOMPARE(mci.Position(), 0);
    QTest::qWait(100);
    QCOMPARE(doneCount, 1);
    // Stop after the end changes nothing and raises no error.
    mci.setCommand(QStringLiteral("Stop"));
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModeNotOpen));
}

void TestMciControl::staleDoneIsDropped() {
    gb::MciControl mci;
    QSignalSpy done(&mci, &gb::MciControl::Done);
    mci.setFileName(wave(QStringLiteral("short.wav"), 150));
    mci.setCommand(QStringLiteral("Open"));
    const QString longer = wave(QStringLiteral("long.wav"), 3000);
    // As soon as the first device reports its end, switch to another file,
    // before the control's queued Done is delivered.
    connect(mci.device(), &gb::MediaDevice::done, this, [&] {
        mci.setCommand(QStringLiteral("Stop"));
        mci.setCommand(QStringLiteral("Close"));
        mci.setFileName(longer);
        mci.setCommand(QStringLiteral("Open"));
        mci.setCommand(QStringLiteral("Play"));
    });
    mci.setCommand(QStringLiteral("Play"));
    QTRY_COMPARE_WITH_TIMEOUT(mci.Length(), 3000, 2000);
    QTest::qWait(300);
    QVERIFY(done.isEmpty());
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModePlay));
}

void TestMciControl::notifyRaisesDone() {
    gb::MciControl mci;
    QSignalSpy done(&mci, &gb::MciControl::Done);
    mci.setFileName(wave(QStringLiteral("notify.wav"), 2000));
    mci.setCommand(QStringLiteral("Open"));
    mci.setCommand(QStringLiteral("Play"));
    mci.setNotify(true);
    mci.setCommand(QStringLiteral("Stop"));
    QVERIFY(!mci.Notify());
    QVERIFY(done.wait(500));
    QCOMPARE(done.count(), 1);
    mci.setCommand(QStringLiteral("Close"));
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
}

void TestMciControl::timeFormats() {
    gb::MciControl mci;
    mci.setFileName(wave(QStringLiteral("formats.wav"), 1234));
    mci.setCommand(QStringLiteral("Open"));
    mci.setTimeFormat(0);
    QCOMPARE(mci.Length(), 1234);
    mci.setTimeFormat(2);
    QCOMPARE(mci.Length(), 1234);
    mci.setTo(1000);
    mci.setCommand(QStringLiteral("Seek"));
    QCOMPARE(mci.Position(), 1000);
}

void TestMciControl::prevButton() {
    gb::MciControl mci;
    mci.setFileName(wave(QStringLiteral("prev.wav"), 1000));
    mci.setCommand(QStringLiteral("Open"));
    mci.setTo(600);
    mci.setCommand(QStringLiteral("Seek"));
    QStringList events;
    int cancelWith = 1;
    connect(&mci, &gb::MciControl::PrevClick, this, [&](int& cancel) {
        events << QStringLiteral("click");
        cancel = cancelWith;
    });
    connect(&mci, &gb::MciControl::PrevCompleted, this,
            [&](qint32 code) { events << QStringLiteral("completed %1").arg(code); });
    mci.clickButton(gb::MciControl::Button::Prev);
    QCOMPARE(events, QStringList{QStringLiteral("click")});
    QCOMPARE(mci.Position(), 600);
    cancelWith = 0;
    mci.clickButton(gb::MciControl::Button::Prev);
    QCOMPARE(events, (QStringList{QStringLiteral("click"), QStringLiteral("click"), QStringLiteral("completed 0")}));
    QCOMPARE(mci.Position(), 0);
}

void TestMciControl::playbackFailureRaisesDoneOnce() {
    gb::MciControl mci;
    QSignalSpy done(&mci, &gb::MciControl::Done);
    mci.setFileName(wave(QStringLiteral("failing.wav"), 600));
    mci.setCommand(QStringLiteral("Open"));
    mci.setCommand(QStringLiteral("Play"));
    QVERIFY(mci.Error().isEmpty());
    auto* output = mci.device()->findChild<gb::AudioOutput*>();
    QVERIFY(output);
    QTest::qWait(100);
    emit output->failed(QStringLiteral("Connection to the sound server was lost."));
    emit output->failed(QStringLiteral("Internal data stream error."));
    QVERIFY(done.wait(500));
    QCOMPARE(mci.Error(), QStringLiteral("The sound output failed (Connection to the sound server was lost)."));
    QCOMPARE(mci.Mode(), int(gb::MciControl::ModeStop));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toInt(), int(gb::MciControl::NotifyFailure));
    QCOMPARE(gb::playbackFailureMessage(mci, gb::MciControl::NotifyFailure),
             QStringLiteral("\"%1\" stopped playing.\n\n%2").arg(mci.FileName(), mci.Error()));
    QVERIFY(gb::playbackFailureMessage(mci, gb::MciControl::NotifySuccessful).isEmpty());
    // Past the sound's length: no end is reported after the failure.
    QTest::qWait(700);
    QCOMPARE(done.count(), 1);
    mci.setCommand(QStringLiteral("Close"));
    QVERIFY(mci.Error().isEmpty());
    QVERIFY(gb::playbackFailureMessage(mci, gb::MciControl::NotifyFailure).isEmpty());
}

QTEST_MAIN(TestMciControl)
#include "test_mci_control.moc"
