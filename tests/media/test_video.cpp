// The video player on the main window: choosing a clip in File4, the
// progress bar and Timer4, the stop and play buttons, the end of a clip,
// clips that cannot be played, and the device's video window.
#include "media/mci_control.h"
#include "platform/devices/video_window.h"
#include "shell/main_window.h"
#include "support/test_env.h"
#include "support/video_clips.h"
#include "support/widgets.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>
#include <filesystem>

using gbtest::ScriptedDialogs;
using gbtest::TempPrefix;

namespace {

QList<gb::VideoWindow*> visibleVideoWindows() {
    QList<gb::VideoWindow*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<gb::VideoWindow*>(w); v && v->isVisible())
            shown << v;
    return shown;
}

} // namespace

class TestVideo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Enter and a double-click in File4 run the same steps: the path goes to
    // Text4, the old clip is stopped, unloaded and closed, the new one is
    // opened, TimeFormat becomes 2 only after Open, the bar takes the length
    // and follows the clip in real time in a window titled with its name.
    void enterAndDoubleClickPlay_data();
    void enterAndDoubleClickPlay();
    // A key other than Enter in File4 sends nothing and opens nothing.
    void otherKeysDoNothing();
    // Starting a second clip while the first plays closes the first and its
    // window before the second opens; the bar starts again.
    void secondClipReplacesFirst();
    // Stop freezes the bar and keeps the clip open; the play button resumes
    // from the stopped position and the bar moves on from its value.
    void stopThenPlayResumes();
    // At the end of a clip the timer stops, the bar keeps its last (full)
    // value and the clip stays open with its window.
    void endStopsTimerOnly();
    // The play button before any clip was opened raises no error, shows no
    // message and leaves the bar empty.
    void playWithNothingOpen();
    // A file that is no playable clip gives one message naming the file and
    // the reason, an empty bar, and a player that still plays the next clip.
    void unplayableClipIsExplained_data();
    void unplayableClipIsExplained();
    // A clip of sound only plays with no message and no window.
    void soundOnlyClipPlays();
    // A clip that fails while playing gives one message naming the file and
    // the reason; the clip stays open and the timer stops, as at its end.
    void playbackFailureIsExplainedOnce();
    // The stop and play buttons show their pictures and no caption.
    void buttonsShowPictures();

private:
    void choose(const QString& name, bool doubleClick);
    QStringList commandsSince(int start) const;

    std::unique_ptr<TempPrefix> prefix_;
    std::unique_ptr<gb::Form1> form_;
    ScriptedDialogs dialogs_;
};

void TestVideo::initTestCase() {
    qputenv("PULSE_SERVER", "unix:/nonexistent"); // no sound server
    prefix_ = std::make_unique<TempPrefix>();
    prefix_->writeC(QStringLiteral("VIDEOS/readme.txt"), "x");
    const QString dir = QString::fromStdString((prefix_->driveC() / "VIDEOS").string());
    const auto codecs = gbtest::periodCodecs();
    struct Wanted {
        int codec, frames;
        const char* name;
    } const wanted[] = {{0, 30, "CLIP3S.AVI"}, {0, 10, "CLIP1S.AVI"}, {4, 20, "OTHER.MOV"}};
    for (const Wanted& w : wanted) {
        QString error;
        const QString made = gbtest::makeClip(dir, codecs.at(w.codec), w.frames, 10, &error);
        QVERIFY2(!made.isEmpty(), qPrintable(error));
        QVERIFY(QFile::rename(made, dir + "/" + w.name));
    }
    // A clip of a subtitle track only, and one of sound only.
    prefix_->writeC(QStringLiteral("VIDEOS/subs.srt"), "1\r\n00:00:00,000 --> 00:00:02,000\r\nHello\r\n");
    const QStringList subsOnly{"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                               "-i", dir + "/subs.srt", "-c:s", "mov_text", dir + "/SUBS.MOV"};
    const QStringList soundOnly{"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1.5",
                                "-c:a", "pcm_u8", dir + "/TONE.AVI"};
    // Clips whose tracks hold no frames and no samples.
    const QStringList noFrames{"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                               "-f", "lavfi", "-i", "color=c=red:s=176x144:r=10", "-frames:v", "0",
                               "-c:v", "mjpeg", dir + "/NOFRAMES.AVI"};
    const QStringList noSamples{"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "0",
                                "-c:a", "pcm_u8", dir + "/NOSAMPLE.AVI"};
    const QStringList neither{"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                              "-f", "lavfi", "-i", "color=c=red:s=176x144:r=10",
                              "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-frames:v", "0", "-t", "0",
                              "-c:v", "mjpeg", "-c:a", "pcm_u8", dir + "/NEITHER.AVI"};
    for (const QStringList& args : {subsOnly, soundOnly, noFrames, noSamples, neither}) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(ffmpeg.readAllStandardError())));
    }
    QFile(dir + "/EMPTY.AVI").open(QIODevice::WriteOnly);
    prefix_->writeC(QStringLiteral("VIDEOS/NOTES.MOV"), "Shopping list: milk, eggs.\r\n");
    QFile clip(dir + "/CLIP1S.AVI");
    QVERIFY(clip.open(QIODevice::ReadOnly));
    prefix_->writeC(QStringLiteral("VIDEOS/HEADER.AVI"), clip.read(120));
}

void TestVideo::init() {
    form_ = std::make_unique<gb::Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->SSTab1->setTab(3);
    form_->File4->setPath(QStringLiteral("C:\\VIDEOS"));
    dialogs_.shown.clear();
}

void TestVideo::cleanup() {
    form_.reset();
    QTest::qWait(20); // let closed video windows go
    QVERIFY(visibleVideoWindows().isEmpty());
}

void TestVideo::choose(const QString& name, bool doubleClick) {
    gb::FileList* list = form_->File4;
    const auto items = gbtest::rowsShowing(list, name);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    list->setListIndex(items.first().row());
    if (doubleClick) {
        QWidget* vp = list->viewport();
        const QPoint at = list->visualRect(items.first()).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    } else {
        QTest::keyClick(list, Qt::Key_Return);
    }
}

QStringList TestVideo::commandsSince(int start) const {
    return form_->MMControl1->commandLog().mid(start);
}

void TestVideo::enterAndDoubleClickPlay_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("enter") << false;
    QTest::newRow("double-click") << true;
}

void TestVideo::enterAndDoubleClickPlay() {
    QFETCH(bool, doubleClick);
    gb::MciControl* mci = form_->MMControl1;
    QStringList formatAtCommand;
    connect(mci, &gb::MciControl::commandSent, this, [&](const QString& word) {
        formatAtCommand << QStringLiteral("%1@%2").arg(word).arg(mci->TimeFormat());
    });
    const int start = int(mci->commandLog().size());
    choose(QStringLiteral("CLIP3S.AVI"), doubleClick);
    QElapsedTimer clock;
    clock.start();

    QCOMPARE(form_->Text4->text(), QStringLiteral("C:\\VIDEOS\\CLIP3S.AVI"));
    QCOMPARE(commandsSince(start),
             QStringList({"stop", "Unload", "Close", "Open", "PLAY"}));
    QCOMPARE(formatAtCommand.at(3), QStringLiteral("Open@0"));
    QCOMPARE(formatAtCommand.at(4), QStringLiteral("PLAY@2"));
    QVERIFY(mci->Error().isEmpty());
    QVERIFY(qAbs(mci->Length() - 3000) <= 30);
    QCOMPARE(form_->ProgressBar3->Max(), mci->Length());
    QVERIFY(form_->Timer4->Enabled());
    QCOMPARE(form_->Timer4->Interval(), gb::kProgressTimerIntervalMs);
    QVERIFY(!mci->isVisible());
    QVERIFY(dialogs_.shown.isEmpty());

    const QList<gb::VideoWindow*> shown = visibleVideoWindows();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->windowTitle(), QStringLiteral("CLIP3S.AVI"));
    QCOMPARE(shown.first()->size(), QSize(gbtest::kClipWidth, gbtest::kClipHeight));

    QTest::qWait(700);
    const int value = form_->ProgressBar3->Value();
    QString why;
    QVERIFY2(gbtest::keepsRealTime(value, clock.elapsed(), &why), qPrintable(why));
    QVERIFY(form_->ProgressBar3->filledPixels() > 0);
    QVERIFY2(gbtest::showsPattern(shown.first()->grab().toImage(), 0, 48, false, &why),
             qPrintable(why));
}

void TestVideo::otherKeysDoNothing() {
    const auto items = gbtest::rowsShowing(form_->File4, QStringLiteral("CLIP1S.AVI"));
    QVERIFY(!items.isEmpty());
    form_->File4->setListIndex(items.first().row());
    const int start = int(form_->MMControl1->commandLog().size());
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_F5, Qt::Key_Tab})
        QTest::keyClick(form_->File4, key);
    QVERIFY(commandsSince(start).isEmpty());
    QVERIFY(form_->Text4->text().isEmpty());
    QVERIFY(!form_->Timer4->Enabled());
    QVERIFY(visibleVideoWindows().isEmpty());
}

void TestVideo::secondClipReplacesFirst() {
    gb::MciControl* mci = form_->MMControl1;
    choose(QStringLiteral("CLIP3S.AVI"), false);
    QTest::qWait(600);
    QVERIFY(form_->ProgressBar3->Value() > 200);
    QPointer<gb::VideoWindow> first = visibleVideoWindows().value(0);
    QVERIFY(first);

    QStringList openWhenFirstGone;
    connect(mci, &gb::MciControl::commandSent, this, [&](const QString& word) {
        if (word == QLatin1String("Open"))
            openWhenFirstGone << (first && first->isVisible() ? "first still shown" : "first gone");
    });
    const int start = int(mci->commandLog().size());
    choose(QStringLiteral("OTHER.MOV"), true);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(commandsSince(start), QStringList({"stop", "Unload", "Close", "Open", "PLAY"}));
    QCOMPARE(openWhenFirstGone, QStringList({"first gone"}));
    QTest::qWait(200);
    const QList<gb::VideoWindow*> shown = visibleVideoWindows();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->windowTitle(), QStringLiteral("OTHER.MOV"));
    QVERIFY(qAbs(form_->ProgressBar3->Max() - 2000) <= 20);
    const int value = form_->ProgressBar3->Value();
    QString why;
    QVERIFY2(gbtest::keepsRealTime(value, clock.elapsed(), &why), qPrintable(why));
}

void TestVideo::stopThenPlayResumes() {
    gb::MciControl* mci = form_->MMControl1;
    choose(QStringLiteral("CLIP3S.AVI"), false);
    QTest::qWait(700);
    QTest::mouseClick(form_->SSCommand15, Qt::LeftButton);
    QVERIFY(!form_->Timer4->Enabled());
    QCOMPARE(mci->Mode(), int(gb::MciControl::ModeStop));
    const int stoppedValue = form_->ProgressBar3->Value();
    const qint32 stoppedAt = mci->Position();
    QVERIFY2(stoppedAt >= 400, qPrintable(QString::number(stoppedAt)));
    QTest::qWait(400);
    QCOMPARE(form_->ProgressBar3->Value(), stoppedValue);
    QCOMPARE(mci->Position(), stoppedAt);
    QCOMPARE(visibleVideoWindows().size(), 1);

    QTest::mouseClick(form_->SSCommand16, Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(form_->Timer4->Enabled());
    QCOMPARE(mci->Mode(), int(gb::MciControl::ModePlay));
    QTest::qWait(500);
    const int value = form_->ProgressBar3->Value();
    QString why;
    QVERIFY2(gbtest::keepsRealTime(value - stoppedAt, clock.elapsed(), &why), qPrintable(why));
    QVERIFY(dialogs_.shown.isEmpty());
}

void TestVideo::endStopsTimerOnly() {
    gb::MciControl* mci = form_->MMControl1;
    choose(QStringLiteral("CLIP1S.AVI"), true);
    const int start = int(mci->commandLog().size());
    QTRY_VERIFY_WITH_TIMEOUT(!form_->Timer4->Enabled(), 5000);
    QVERIFY(commandsSince(start).isEmpty()); // Done sends nothing
    QCOMPARE(form_->ProgressBar3->Value(), form_->ProgressBar3->Max());
    QVERIFY(form_->ProgressBar3->Max() > 0);
    QCOMPARE(mci->Mode(), int(gb::MciControl::ModeStop));
    QCOMPARE(mci->Length(), form_->ProgressBar3->Max());
    QCOMPARE(visibleVideoWindows().size(), 1);
    const int value = form_->ProgressBar3->Value();
    QTest::qWait(200);
    QCOMPARE(form_->ProgressBar3->Value(), value);
}

void TestVideo::playWithNothingOpen() {
    QTest::mouseClick(form_->SSCommand16, Qt::LeftButton);
    QVERIFY(form_->Timer4->Enabled());
    QTest::qWait(50);
    QCOMPARE(form_->ProgressBar3->Value(), 0);
    QCOMPARE(form_->ProgressBar3->filledPixels(), 0);
    QVERIFY(dialogs_.shown.isEmpty());
    QVERIFY(visibleVideoWindows().isEmpty());
    QTest::mouseClick(form_->SSCommand15, Qt::LeftButton);
    QVERIFY(!form_->Timer4->Enabled());
    QVERIFY(dialogs_.shown.isEmpty());
}

void TestVideo::unplayableClipIsExplained_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("empty") << "EMPTY.AVI" << "empty";
    QTest::newRow("text") << "NOTES.MOV" << "not a video clip";
    QTest::newRow("header only") << "HEADER.AVI" << "not a video clip";
    QTest::newRow("subtitles only") << "SUBS.MOV" << "The file holds neither picture nor sound.";
    QTest::newRow("picture track without frames") << "NOFRAMES.AVI" << "The file holds neither picture nor sound.";
    QTest::newRow("sound track without samples") << "NOSAMPLE.AVI" << "The file holds neither picture nor sound.";
    QTest::newRow("both tracks empty") << "NEITHER.AVI" << "The file holds neither picture nor sound.";
}

void TestVideo::unplayableClipIsExplained() {
    QFETCH(QString, name);
    QFETCH(QString, reasonPart);
    choose(QStringLiteral("CLIP3S.AVI"), false); // a clip that was playing goes away
    choose(name, false);
    QCOMPARE(dialogs_.count("message"), 1);
    const auto& shown = dialogs_.shown.first();
    QCOMPARE(shown.title, QStringLiteral("Video"));
    QVERIFY2(shown.prompt.contains(QStringLiteral("C:\\VIDEOS\\") + name), qPrintable(shown.prompt));
    QVERIFY2(shown.prompt.contains(reasonPart, Qt::CaseInsensitive), qPrintable(shown.prompt));
    QCOMPARE(form_->ProgressBar3->Max(), 0);
    QTest::qWait(50);
    QCOMPARE(form_->ProgressBar3->filledPixels(), 0);
    QVERIFY(visibleVideoWindows().isEmpty());

    choose(QStringLiteral("CLIP1S.AVI"), true);
    QCOMPARE(dialogs_.count("message"), 1);
    QVERIFY(form_->ProgressBar3->Max() > 0);
    QTRY_VERIFY(form_->ProgressBar3->Value() > 0);
}

void TestVideo::soundOnlyClipPlays() {
    choose(QStringLiteral("TONE.AVI"), false);
    QTest::qWait(300);
    QVERIFY2(dialogs_.shown.isEmpty(), qPrintable(dialogs_.shown.value(0).prompt));
    QVERIFY(form_->MMControl1->Error().isEmpty());
    // The sound's last block may run a little past 1.5 s.
    QVERIFY2(qAbs(form_->ProgressBar3->Max() - 1500) <= 100, qPrintable(QString::number(form_->ProgressBar3->Max())));
    QCOMPARE(form_->MMControl1->Mode(), int(gb::MciControl::ModePlay));
    QTRY_VERIFY(form_->ProgressBar3->Value() > 0);
    QVERIFY(visibleVideoWindows().isEmpty());
}

void TestVideo::playbackFailureIsExplainedOnce() {
    gb::MciControl* mci = form_->MMControl1;
    choose(QStringLiteral("CLIP3S.AVI"), false);
    QTest::qWait(300);
    QVERIFY(dialogs_.shown.isEmpty());
    const int start = int(mci->commandLog().size());
    const QString reason = QStringLiteral("The clip could not be played on (error reading the file).");
    emit mci->device()->failed(reason);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs_.count("message"), 1, 1000);
    const auto& shown = dialogs_.shown.first();
    QCOMPARE(shown.title, QStringLiteral("Video"));
    QCOMPARE(shown.prompt, QStringLiteral("\"C:\\VIDEOS\\CLIP3S.AVI\" stopped playing.\n\n") + reason);
    QVERIFY(!form_->Timer4->Enabled());
    QVERIFY(commandsSince(start).isEmpty()); // Done sends nothing
    QTest::qWait(200);
    QCOMPARE(dialogs_.count("message"), 1);
}

void TestVideo::buttonsShowPictures() {
    for (gb::CommandButton* button : {form_->SSCommand15, form_->SSCommand16}) {
        QVERIFY(button->Caption().isEmpty());
        QVERIFY(!button->icon().isNull());
    }
    const QImage bulb(QStringLiteral(":/buttons/bulb.png"));
    QCOMPARE(bulb.size(), QSize(24, 24));
    // The glass of the bulb is lit: bright yellow in its middle.
    const QColor glass = bulb.pixelColor(15, 10);
    QVERIFY2(glass.red() > 200 && glass.green() > 180 && glass.blue() < 160,
             qPrintable(glass.name()));
}

QTEST_MAIN(TestVideo)
#include "test_video.moc"
