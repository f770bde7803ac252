// The music and sound players on the main window: choosing a file in the
// list, the progress bars and timers, the stop buttons, the end of playback,
// files that cannot be played, and both players at once.
#include "media/mci_control.h"
#include "platform/devices/audio_output.h"
#include "platform/devices/media_device.h"
#include "platform/devices/soundfont.h"
#include "shell/main_window.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"
#include "support/widgets.h"

#include <sndfile.h>

#include <QElapsedTimer>
#include <QtTest>

using gbtest::ScriptedDialogs;
using gbtest::TempPrefix;

namespace {

// The two players as rows of a table: which controls belong to which page.
struct Page {
    gb::FileList* list;
    gb::TextBox* path;
    gb::MciControl* mci;
    gb::ProgressBar* bar;
    gb::Timer* timer;
    gb::CommandButton* stop;
};

Page musicPage(gb::Form1& f) { return {f.File2, f.Text2, f.MMControl3, f.ProgressBar2, f.Timer3, f.SSCommand3}; }
Page soundPage(gb::Form1& f) { return {f.File3, f.Text3, f.MMControl2, f.ProgressBar1, f.Timer2, f.SSCommand7}; }

QByteArray waveBytes(const QString& scratch, int ms) {
    gbtest::writeWave(scratch, SF_FORMAT_PCM_16, 22050, 1, qint64(22050) * ms / 1000);
    QFile f(scratch);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A MIDI file of one long note lasting `ms` (480 ticks per quarter at 120
// bpm: one tick is 1/960 s).
QByteArray midiOfLength(int ms) {
    const quint32 ticks = quint32(ms) * 960 / 1000;
    QByteArray e;
    e += gbtest::midiVarLen(0) + QByteArray("\x90\x3c\x64", 3);
    e += gbtest::midiVarLen(ticks) + QByteArray("\x3c\x00", 2);
    e += gbtest::midiVarLen(0) + QByteArray("\xff\x2f\x00", 3);
    return gbtest::midiHeader(0, 1, 480) + gbtest::midiTrack(e);
}

} // namespace

class TestMusicSound : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Enter and a double-click in the file list run the same open-and-play
    // steps, with their command words in order, and the bar follows the
    // file in real time; another key changes nothing.
    void enterAndDoubleClickPlay_data();
    void enterAndDoubleClickPlay();
    // Starting a second file stops and closes the first; the bar takes the
    // new length and starts again from the beginning.
    void secondFileReplacesFirst_data();
    void secondFileReplacesFirst();
    // Music Stop freezes the bar and stops its timer; the file stays open.
    void musicStopFreezesBar();
    // Sound Stop empties the bar for at most one tick, then the bar shows the
    // stopped position again. The sound page's timer, enabled from start-up,
    // ticks only once a sound is open.
    void soundStopShowsZeroThenStoppedPosition();
    // At the end the bar shows 0, the timer is off and the control is closed,
    // with each player's own end steps.
    void endOfPlayback_data();
    void endOfPlayback();
    // Stop, Close or Done with nothing open raise no error and show nothing.
    void nothingOpenIsHarmless();
    // A file that cannot be played gives one message naming the file and the
    // reason, an empty bar, and a player that still plays the next file.
    void unplayableFileIsExplained_data();
    void unplayableFileIsExplained();
    // One rule for messages: every file that will not be heard gets exactly
    // one message naming the file and the reason, and leaves the player
    // closed; every file that plays gets none.
    void oneMessageForEveryFileNotHeard_data();
    void oneMessageForEveryFileNotHeard();
    // An output that fails while playing gives one message naming the file
    // and the reason, and the player closes the file as at its end.
    void playbackFailureIsExplainedOnce_data();
    void playbackFailureIsExplainedOnce();
    // A MIDI file and a wave file play at once; stopping or finishing one
    // sends nothing to the other's control and leaves its bar moving.
    void musicAndSoundTogether();
    // The stop buttons show the red-circle picture and no caption.
    void stopButtonsShowPicture();

private:
    void choose(const Page& page, const QString& name, bool doubleClick);
    QString put(const QString& name, const QByteArray& bytes);
    bool haveSoundFont() const { return gb::findSoundFont().ok(); }

    std::unique_ptr<TempPrefix> prefix_;
    std::unique_ptr<gb::Form1> form_;
    ScriptedDialogs dialogs_;
};

void TestMusicSound::initTestCase() { gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake); }

void TestMusicSound::init() {
    prefix_ = std::make_unique<TempPrefix>();
    prefix_->writeC(QStringLiteral("MEDIA/readme.txt"), "x");
    form_ = std::make_unique<gb::Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    dialogs_.shown.clear();
}

void TestMusicSound::cleanup() {
    form_.reset();
    prefix_.reset();
}

QString TestMusicSound::put(const QString& name, const QByteArray& bytes) {
    prefix_->writeC(QStringLiteral("MEDIA/") + name, bytes);
    return QStringLiteral("C:\\MEDIA\\") + name;
}

static QByteArray wave(gbtest::TempPrefix& prefix, int ms) {
    return waveBytes(QString::fromStdString((prefix.prefix() / "scratch.wav").string()), ms);
}

void TestMusicSound::choose(const Page& page, const QString& name, bool doubleClick) {
    form_->SSTab1->setTab(page.list == form_->File2 ? 1 : 2);
    page.list->setPath(QStringLiteral("C:\\MEDIA"));
    const auto items = gbtest::rowsShowing(page.list, name);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    page.list->setListIndex(items.first().row());
    QWidget* vp = page.list->viewport();
    if (doubleClick) {
        const QPoint at = page.list->visualRect(items.first()).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    } else {
        QTest::keyClick(page.list, Qt::Key_Return);
    }
}

void TestMusicSound::enterAndDoubleClickPlay_data() {
    QTest::addColumn<bool>("music");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("music enter") << true << false;
    QTest::newRow("music double-click") << true << true;
    QTest::newRow("sound enter") << false << false;
    QTest::newRow("sound double-click") << false << true;
}

void TestMusicSound::enterAndDoubleClickPlay() {
    QFETCH(bool, music);
    QFETCH(bool, doubleClick);
    if (music && !haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    const Page page = music ? musicPage(*form_) : soundPage(*form_);
    const QString name = music ? QStringLiteral("TUNE.MID") : QStringLiteral("BELL.WAV");
    const QString path = put(name, music ? gbtest::midiFormat1() : wave(*prefix_, 1500));
    const int length = music ? int(gbtest::kMidiFormat1Ms) : 1500;

    // Another key first: nothing happens.
    form_->SSTab1->setTab(music ? 1 : 2);
    page.list->setPath(QStringLiteral("C:\\MEDIA"));
    page.list->setListIndex(0);
    QTest::keyClick(page.list, Qt::Key_Space);
    QVERIFY(page.mci->commandLog().isEmpty());
    QVERIFY(page.path->text().isEmpty());

    choose(page, name, doubleClick);
    QCOMPARE(page.path->text(), path);
    const QStringList expected = music ? QStringList{"STOP", "Unload", "Close", "Open", "PLAY"}
                                       : QStringList{"stop", "Unload", "Close", "Open", "PLAY"};
    QCOMPARE(page.mci->commandLog(), expected);
    QCOMPARE(page.mci->FileName(), path);
    QCOMPARE(page.mci->DeviceType(), QString());
    QCOMPARE(page.mci->TimeFormat(), 0);
    QVERIFY(qAbs(page.bar->Max() - length) <= length / 100);
    QVERIFY(page.timer->Enabled());
    QCOMPARE(page.timer->Interval(), gb::kProgressTimerIntervalMs);
    QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModePlay));
    QVERIFY(dialogs_.shown.isEmpty());

    QElapsedTimer clock;
    clock.start();
    QTest::qWait(400);
    const int value = page.bar->Value();
    QVERIFY2(qAbs(value - clock.elapsed()) < 120, qPrintable(QString::number(value)));
}

void TestMusicSound::secondFileReplacesFirst_data() {
    QTest::addColumn<bool>("music");
    QTest::newRow("music") << true;
    QTest::newRow("sound") << false;
}

void TestMusicSound::secondFileReplacesFirst() {
    QFETCH(bool, music);
    if (music && !haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    const Page page = music ? musicPage(*form_) : soundPage(*form_);
    const QString first = music ? QStringLiteral("LONG.MID") : QStringLiteral("LONG.WAV");
    const QString second = music ? QStringLiteral("SHORT.RMI") : QStringLiteral("SHORT.WAV");
    put(first, music ? midiOfLength(3000) : wave(*prefix_, 3000));
    put(second, music ? gbtest::wrapRmid(midiOfLength(1700)) : wave(*prefix_, 1700));

    choose(page, first, false);
    QTest::qWait(700);
    QVERIFY(page.bar->Value() > 500);
    const qsizetype before = page.mci->commandLog().size();
    choose(page, second, true);
    const QStringList sent = page.mci->commandLog().mid(before);
    QCOMPARE(sent.mid(0, 4), (QStringList{music ? "STOP" : "stop", "Unload", "Close", "Open"}));
    // The first file's Stop and Close succeeded: the Open that follows finds
    // the control closed and opens the second file.
    QCOMPARE(page.bar->Max(), 1700);
    QCOMPARE(page.mci->Length(), 1700);
    QTest::qWait(50);
    QVERIFY2(page.bar->Value() < 200, qPrintable(QString::number(page.bar->Value())));
}

void TestMusicSound::musicStopFreezesBar() {
    if (!haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    const Page page = musicPage(*form_);
    put(QStringLiteral("STOPME.MID"), midiOfLength(3000));
    choose(page, QStringLiteral("STOPME.MID"), false);
    QTest::qWait(500);
    QTest::mouseClick(page.stop, Qt::LeftButton);
    QVERIFY(!page.timer->Enabled());
    const int frozen = page.bar->Value();
    QVERIFY(frozen > 300);
    QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModeStop));
    const qint32 stoppedAt = page.mci->Position();
    QVERIFY(stoppedAt >= frozen);
    QTest::qWait(300);
    QCOMPARE(page.bar->Value(), frozen);
    QCOMPARE(page.mci->Position(), stoppedAt);
    QCOMPARE(page.mci->commandLog().last(), QStringLiteral("Stop"));
    QVERIFY(page.mci->Error().isEmpty());
}

void TestMusicSound::soundStopShowsZeroThenStoppedPosition() {
    const Page page = soundPage(*form_);
    // Enabled from start-up, but with no sound open its ticks would change
    // nothing, so it does not wake the program until one opens.
    QVERIFY(page.timer->Enabled());
    QVERIFY(!page.timer->isTicking());
    put(QStringLiteral("STOPME.WAV"), wave(*prefix_, 3000));
    choose(page, QStringLiteral("STOPME.WAV"), false);
    QVERIFY(page.timer->isTicking());
    QTest::qWait(500);
    QTest::mouseClick(page.stop, Qt::LeftButton);
    QCOMPARE(page.bar->Value(), 0);
    QVERIFY(page.timer->Enabled());
    const qint32 stoppedAt = page.mci->Position();
    QVERIFY(stoppedAt > 300);
    QTRY_COMPARE_WITH_TIMEOUT(page.bar->Value(), stoppedAt, 50);
    QTest::qWait(200);
    QCOMPARE(page.bar->Value(), stoppedAt);
    QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModeStop));
}

void TestMusicSound::endOfPlayback_data() {
    QTest::addColumn<bool>("music");
    QTest::newRow("music") << true;
    QTest::newRow("sound") << false;
}

void TestMusicSound::endOfPlayback() {
    QFETCH(bool, music);
    if (music && !haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    const Page page = music ? musicPage(*form_) : soundPage(*form_);
    const QString name = music ? QStringLiteral("END.MID") : QStringLiteral("END.WAV");
    put(name, music ? midiOfLength(600) : wave(*prefix_, 600));
    QElapsedTimer clock;
    clock.start();
    choose(page, name, false);
    QTRY_VERIFY_WITH_TIMEOUT(page.mci->Mode() == gb::MciControl::ModeNotOpen, 2000);
    QVERIFY2(clock.elapsed() <= 600 + 150, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(page.bar->Value(), 0);
    QVERIFY(!page.timer->Enabled());
    const QStringList endSteps = music ? QStringList{"Stop", "UNLOAD", "CLOSE"} : QStringList{"UNLOAD", "CLOSE"};
    QCOMPARE(page.mci->commandLog().mid(5), endSteps);
    QVERIFY(page.mci->Error().isEmpty());
    QTest::qWait(50);
    QCOMPARE(page.bar->Value(), 0);
    QVERIFY(dialogs_.shown.isEmpty());
}

void TestMusicSound::nothingOpenIsHarmless() {
    for (const Page& page : {musicPage(*form_), soundPage(*form_)}) {
        QTest::mouseClick(page.stop, Qt::LeftButton);
        emit page.mci->Done(1);
        QCOMPARE(page.bar->Value(), 0);
        QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModeNotOpen));
    }
    QTest::qWait(20);
    QCOMPARE(form_->ProgressBar1->Value(), 0);
    QVERIFY(dialogs_.shown.isEmpty());
}

void TestMusicSound::unplayableFileIsExplained_data() {
    QTest::addColumn<bool>("music");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("empty wave") << false << "EMPTY.WAV" << QByteArray() << "not a wave";
    QTest::newRow("text as wave") << false << "TEXT.WAV" << QByteArray("hello\r\n") << "not a wave";
    QTest::newRow("empty midi") << true << "EMPTY.MID" << QByteArray() << "empty";
    QTest::newRow("damaged midi") << true << "BAD.MID" << QByteArray("MThd\0\0\0\6\0\0\0\1\0\0", 14)
                                  << "MIDI";
    QTest::newRow("no soundfont") << true << "NOFONT.MID" << gbtest::midiFormat0() << "SoundFont";
}

void TestMusicSound::unplayableFileIsExplained() {
    QFETCH(bool, music);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reasonPart);
    const bool noFont = name == QLatin1String("NOFONT.MID");
    if (music && !noFont && !haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    if (noFont)
        gb::setSoundFontCandidatesForTesting(QStringList{QStringLiteral("/nonexistent/none.sf2")});
    const Page page = music ? musicPage(*form_) : soundPage(*form_);
    const QString path = put(name, bytes);
    choose(page, name, false);
    gb::setSoundFontCandidatesForTesting(std::nullopt);
    QCOMPARE(dialogs_.count(QStringLiteral("message")), 1);
    const QString prompt = dialogs_.shown.first().prompt;
    QVERIFY2(prompt.contains(path), qPrintable(prompt));
    QVERIFY2(prompt.contains(reasonPart, Qt::CaseInsensitive), qPrintable(prompt));
    QCOMPARE(page.bar->Max(), 0);
    QCOMPARE(page.bar->Value(), 0);
    QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModeNotOpen));
    QTest::qWait(20);
    QCOMPARE(page.bar->Value(), 0);

    // Still usable: a good file plays next.
    if (music && !haveSoundFont())
        return;
    const QString good = music ? QStringLiteral("GOOD.MID") : QStringLiteral("GOOD.WAV");
    put(good, music ? midiOfLength(2000) : wave(*prefix_, 2000));
    choose(page, good, false);
    QCOMPARE(dialogs_.count(QStringLiteral("message")), 1);
    QCOMPARE(page.bar->Max(), 2000);
    QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModePlay));
}

void TestMusicSound::oneMessageForEveryFileNotHeard_data() {
    QTest::addColumn<bool>("music");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // "-": a wave header without frames
    QTest::addColumn<QString>("reason");   // empty: it plays, no message
    const QByteArray end("\x00\xff\x2f\x00", 4);
    QTest::newRow("midi without tracks") << true << "NOTRACKS.MID" << gbtest::midiHeader(0, 0, 480)
                                         << "The MIDI file contains no tracks.";
    QTest::newRow("midi without events") << true << "NOEVENTS.MID"
                                         << gbtest::midiHeader(0, 1, 480) + gbtest::midiTrack(end)
                                         << "The file holds no notes to play.";
    // Two seconds of program and controller changes and silent note-ons.
    QTest::newRow("midi without notes")
        << true << "NONOTES.MID"
        << gbtest::midiHeader(0, 1, 480) +
               gbtest::midiTrack(QByteArray("\x00\xc0\x00\x00\xb0\x07\x64\x00\x90\x3c\x00", 11) +
                                 gbtest::midiVarLen(1920) + QByteArray("\x80\x3c\x00", 3) + end)
        << "The file holds no notes to play.";
    QTest::newRow("midi of illegal events")
        << true << "ILLEGAL.MID"
        << gbtest::midiHeader(0, 1, 480) + gbtest::midiTrack(QByteArray("\x00\xf4\x00\x3c\x64\x00\xf9", 7) + end)
        << "The MIDI file is damaged (no note in it can be read).";
    QTest::newRow("good midi") << true << "GOOD.MID" << midiOfLength(1500) << "";
    QTest::newRow("wave without frames") << false << "NOFRAMES.WAV" << QByteArray("-") << "The file holds no sound.";
    QTest::newRow("good wave") << false << "GOOD.WAV" << QByteArray() << "";
}

void TestMusicSound::oneMessageForEveryFileNotHeard() {
    QFETCH(bool, music);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    if (music && !haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    const Page page = music ? musicPage(*form_) : soundPage(*form_);
    QByteArray file = bytes;
    if (bytes == "-") {
        const QString scratch = QString::fromStdString((prefix_->prefix() / "empty.wav").string());
        QVERIFY(gbtest::writeWave(scratch, SF_FORMAT_PCM_16, 22050, 1, 0));
        QFile f(scratch);
        QVERIFY(f.open(QIODevice::ReadOnly));
        file = f.readAll();
    } else if (bytes.isEmpty()) {
        file = wave(*prefix_, 1500);
    }
    const QString path = put(name, file);
    choose(page, name, false);
    QTest::qWait(50); // anything queued has arrived
    if (reason.isEmpty()) {
        QVERIFY2(dialogs_.shown.isEmpty(), qPrintable(dialogs_.shown.value(0).prompt));
        QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModePlay));
        QCOMPARE(page.bar->Max(), 1500);
        return;
    }
    QCOMPARE(dialogs_.count(QStringLiteral("message")), 1);
    QCOMPARE(dialogs_.shown.first().title, music ? QStringLiteral("Music") : QStringLiteral("Sound"));
    QCOMPARE(dialogs_.shown.first().prompt, QStringLiteral("\"%1\" cannot be played.\n\n%2").arg(path, reason));
    QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModeNotOpen));
    QCOMPARE(page.bar->Max(), 0);
    QCOMPARE(page.bar->Value(), 0);
}

void TestMusicSound::playbackFailureIsExplainedOnce_data() {
    QTest::addColumn<bool>("music");
    QTest::newRow("music") << true;
    QTest::newRow("sound") << false;
}

void TestMusicSound::playbackFailureIsExplainedOnce() {
    QFETCH(bool, music);
    if (music && !haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    const Page page = music ? musicPage(*form_) : soundPage(*form_);
    const QString name = music ? QStringLiteral("LOST.MID") : QStringLiteral("LOST.WAV");
    const QString path = put(name, music ? midiOfLength(3000) : wave(*prefix_, 3000));
    choose(page, name, false);
    QTest::qWait(300);
    QVERIFY(dialogs_.shown.isEmpty());
    auto* output = page.mci->device()->findChild<gb::AudioOutput*>();
    QVERIFY(output);
    // The sound output fails, and reports it twice, as one failure can.
    emit output->failed(QStringLiteral("Connection to the sound server was lost."));
    emit output->failed(QStringLiteral("Internal data stream error."));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs_.count(QStringLiteral("message")), 1, 1000);
    const auto& shown = dialogs_.shown.first();
    QCOMPARE(shown.title, music ? QStringLiteral("Music") : QStringLiteral("Sound"));
    QCOMPARE(shown.prompt, QStringLiteral("\"%1\" stopped playing.\n\nThe sound output failed (Connection to the "
                                          "sound server was lost).")
                               .arg(path));
    // Closed as at the end of playback, with each player's own end steps.
    QCOMPARE(page.mci->Mode(), int(gb::MciControl::ModeNotOpen));
    QVERIFY(!page.timer->Enabled());
    QCOMPARE(page.bar->Value(), 0);
    const QStringList endSteps = music ? QStringList{"Stop", "UNLOAD", "CLOSE"} : QStringList{"UNLOAD", "CLOSE"};
    QCOMPARE(page.mci->commandLog().mid(5), endSteps);
    // Nothing more comes: no second message, no message per timer tick.
    QTest::qWait(300);
    QCOMPARE(dialogs_.count(QStringLiteral("message")), 1);
}

void TestMusicSound::musicAndSoundTogether() {
    if (!haveSoundFont())
        QSKIP("no General MIDI SoundFont installed");
    const Page music = musicPage(*form_);
    const Page sound = soundPage(*form_);
    put(QStringLiteral("SONG.MID"), midiOfLength(4000));
    put(QStringLiteral("BEEP.WAV"), wave(*prefix_, 600));
    put(QStringLiteral("BOOP.WAV"), wave(*prefix_, 400));

    choose(music, QStringLiteral("SONG.MID"), false);
    const QStringList musicLog = music.mci->commandLog();
    QTest::qWait(200);
    choose(sound, QStringLiteral("BEEP.WAV"), false);
    QTest::qWait(200);
    QTest::mouseClick(sound.stop, Qt::LeftButton);
    QCOMPARE(sound.mci->Mode(), int(gb::MciControl::ModeStop));
    // The sound's next file plays to its end and closes.
    choose(sound, QStringLiteral("BOOP.WAV"), false);
    QTRY_VERIFY_WITH_TIMEOUT(sound.mci->Mode() == gb::MciControl::ModeNotOpen, 2000);

    QCOMPARE(music.mci->commandLog(), musicLog);
    QCOMPARE(music.mci->Mode(), int(gb::MciControl::ModePlay));
    QVERIFY(music.timer->Enabled());
    const int a = music.bar->Value();
    QTest::qWait(200);
    QVERIFY2(music.bar->Value() > a + 100, qPrintable(QStringLiteral("%1 -> %2").arg(a).arg(music.bar->Value())));

    // And the other way round: stopping the music leaves the sound alone.
    choose(sound, QStringLiteral("BEEP.WAV"), false);
    const QStringList soundLog = sound.mci->commandLog();
    QTest::mouseClick(music.stop, Qt::LeftButton);
    QCOMPARE(sound.mci->commandLog(), soundLog);
    QCOMPARE(sound.mci->Mode(), int(gb::MciControl::ModePlay));
    QVERIFY(sound.timer->Enabled());
}

void TestMusicSound::stopButtonsShowPicture() {
    for (gb::CommandButton* b : {form_->SSCommand3, form_->SSCommand7}) {
        QVERIFY(b->Caption().isEmpty());
        QVERIFY(!b->icon().isNull());
        QCOMPARE(b->accessibleName(), QStringLiteral("Stop"));
        const QImage img = b->icon().pixmap(24, 24).toImage();
        QVERIFY(!img.isNull());
        const QColor centre = img.pixelColor(12, 12);
        const QColor ring = img.pixelColor(12, 3);
        QVERIFY2(centre.red() > 200 && centre.green() > 200 && centre.blue() > 200, "white cross in the middle");
        QVERIFY2(ring.red() > 180 && ring.green() < 80 && ring.blue() < 80, "red circle around it");
    }
}

QTEST_MAIN(TestMusicSound)
#include "test_music_sound.moc"
