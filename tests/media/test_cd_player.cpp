// The CD player on the "CD Audio" page: the start button, the track shown
// in Label14, the visible control's buttons with the player's commands
// around Prev, Next and Eject, discs that cannot be played, and Quit.
#include "media/mci_buttons.h"
#include "media/mci_control.h"
#include "platform/devices/audio_output.h"
#include "shell/main_window.h"
#include "shell/menus.h"
#include "support/cd_image.h"
#include "support/test_env.h"

#include <cdio/cdio.h>

#include <QFile>
#include <QtTest>
#include <cstdlib>

using gb::MciControl;
using gbtest::ScriptedDialogs;
using gbtest::TempPrefix;
using Button = gb::MciControl::Button;
namespace fs = std::filesystem;

namespace {
constexpr int kCdTab = 4;
}

class TestCdPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // At start-up Label14 is empty, the bulb button shows its picture and
    // every button of the control's row is disabled; Record is hidden.
    void startUpState();
    // Start opens the disc and plays track 1, shows 1, and the row follows:
    // Play off, the others on.
    void startPlaysTrackOne();
    // Start pressed again while the disc plays goes on playing and shows the
    // current track again.
    void startTwiceShowsCurrentTrack();
    // Prev while playing sends stop, moves to the track's start (or the
    // previous track near the start), sends play and shows the track reached.
    void prevWhilePlaying_data();
    void prevWhilePlaying();
    // Next while playing sends stop before moving and nothing after:
    // the disc stands at the next track and Label14 keeps the old number.
    void nextWhilePlaying();
    // Eject while playing takes the disc away; the play sent afterwards
    // finds no disc and changes nothing, and the row is disabled.
    void ejectThenPlayFindsNoDisc();
    // After Eject the start button brings the image back, as pushing a
    // drive's tray in does: the track shows again, the disc plays from its
    // start and the row follows.
    void startAfterEjectPlaysAgain();
    // Stop, Play, Pause, Back and Step work by the control alone: the player
    // sends nothing around them and Label14 does not change.
    void controlButtonsAlone();
    // With no drive, a damaged or truncated image, or a missing .bin, Start
    // runs its steps past every failure: no crash, the track the control
    // reports (0), the row stays disabled, and one message says why.
    void unplayableDisc_data();
    void unplayableDisc();
    // Quit stops a playing disc before the program ends.
    void quitStopsDisc();

private:
    void click(Button which);
    void clickStart();
    QStringList commandsSince(int from) const;

    std::unique_ptr<TempPrefix> prefix_;
    std::unique_ptr<gb::Form1> form_;
    gbtest::CdImage image_;
    ScriptedDialogs dialogs_;
};

void TestCdPlayer::initTestCase() {
    gb::AudioOutput::setAutomaticSink(gb::AudioOutput::Sink::Fake);
}

void TestCdPlayer::init() {
    prefix_ = std::make_unique<TempPrefix>();
    fs::create_directories(prefix_->prefix() / "cd");
    image_ = gbtest::writeCdImage(prefix_->prefix() / "cd", QStringLiteral("disc"), {3, 3, 3});
    prefix_->link(QStringLiteral("d::"), image_.cue);
    form_ = std::make_unique<gb::Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->SSTab1->setTab(kCdTab);
    dialogs_.shown.clear();
}

void TestCdPlayer::cleanup() {
    form_.reset();
    prefix_.reset();
}

void TestCdPlayer::click(Button which) {
    QToolButton* b = form_->MMControl4->buttons()->button(which);
    QVERIFY(b->isVisible());
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

void TestCdPlayer::clickStart() {
    QTest::mouseClick(form_->SSCommand9, Qt::LeftButton);
}

QStringList TestCdPlayer::commandsSince(int from) const {
    return form_->MMControl4->commandLog().mid(from);
}

void TestCdPlayer::startUpState() {
    QCOMPARE(form_->Label14->Caption(), QString());
    QVERIFY(!form_->Label14->accessibleName().isEmpty());
    QCOMPARE(form_->Label16->Caption(), QStringLiteral("Current CD Audio Track"));
    QVERIFY(!form_->SSCommand9->icon().isNull());
    QCOMPARE(form_->SSCommand9->accessibleName(), QStringLiteral("Start CD"));
    gb::MciButtons* row = form_->MMControl4->buttons();
    QVERIFY(row->isVisible());
    const QStringList names = {"Previous", "Next", "Play",   "Pause", "Back",
                               "Step",     "Stop", "Record", "Eject"};
    for (int i = 0; i < gb::MciButtons::kCount; ++i) {
        QToolButton* b = row->button(Button(i));
        QCOMPARE(b->accessibleName(), names[i]);
        QCOMPARE(b->isVisible(), Button(i) != Button::Record);
        QVERIFY2(!b->isEnabled(), qPrintable(names[i]));
        if (b->isVisible()) // the row fills the control, button by button
            QVERIFY(row->geometry().contains(b->geometry()) && b->width() > 10);
    }
    QCOMPARE(row->size(), form_->MMControl4->size());
    QVERIFY(form_->MMControl4->commandLog().isEmpty());
}

void TestCdPlayer::startPlaysTrackOne() {
    clickStart();
    QCOMPARE(form_->MMControl4->commandLog(), QStringList({"Open", "PLAY"}));
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("1"));
    QCOMPARE(form_->Label14->accessibleName(), QStringLiteral("Current CD track 1"));
    QCOMPARE(form_->MMControl4->Mode(), int(MciControl::ModePlay));
    QCOMPARE(form_->MMControl4->Length(), 9000);
    QTRY_VERIFY_WITH_TIMEOUT(form_->MMControl4->Position() > 100, 5000);
    gb::MciButtons* row = form_->MMControl4->buttons();
    for (Button b : {Button::Prev, Button::Next, Button::Pause, Button::Back, Button::Step,
                     Button::Stop, Button::Eject})
        QVERIFY(row->button(b)->isEnabled());
    QVERIFY(!row->button(Button::Play)->isEnabled());
    QVERIFY(!row->button(Button::Record)->isEnabled());
    QCOMPARE(dialogs_.shown.size(), 0);
}

void TestCdPlayer::startTwiceShowsCurrentTrack() {
    clickStart();
    MciControl& mci = *form_->MMControl4;
    mci.setTo(3200);
    mci.setCommand(QStringLiteral("Seek")); // the disc has played on into track 2
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("1"));
    const int before = mci.commandLog().size();
    clickStart();
    QCOMPARE(commandsSince(before), QStringList({"Open", "PLAY"}));
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("2"));
    QCOMPARE(mci.Mode(), int(MciControl::ModePlay));
    QVERIFY(mci.Position() >= 3200 && mci.Position() < 6000);
    QCOMPARE(mci.buttons()->button(Button::Stop)->isEnabled(), true);
}

void TestCdPlayer::prevWhilePlaying_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("reached");
    QTest::newRow("inside track 2: its start") << 5200 << "2" << 3000;
    QTest::newRow("near the start of track 3: track 2") << 6300 << "2" << 3000;
    QTest::newRow("in track 1") << 1500 << "1" << 0;
}

void TestCdPlayer::prevWhilePlaying() {
    QFETCH(int, from);
    QFETCH(QString, shown);
    QFETCH(int, reached);
    clickStart();
    MciControl& mci = *form_->MMControl4;
    mci.setTo(from);
    mci.setCommand(QStringLiteral("Seek"));
    QCOMPARE(mci.Mode(), int(MciControl::ModePlay));
    // What the player sees at each event: the disc stopped before the move.
    int modeAtClick = 0, positionAtCompleted = -1;
    connect(&mci, &MciControl::PrevClick, this, [&](int&) { modeAtClick = mci.Mode(); });
    connect(&mci, &MciControl::PrevCompleted, this,
            [&](qint32) { positionAtCompleted = mci.Position(); });
    const int before = mci.commandLog().size();
    click(Button::Prev);
    QCOMPARE(commandsSince(before), QStringList({"stop", "Prev", "play"}));
    QCOMPARE(modeAtClick, int(MciControl::ModeStop));
    QCOMPARE(positionAtCompleted, reached);
    QCOMPARE(form_->Label14->Caption(), shown);
    QCOMPARE(mci.Mode(), int(MciControl::ModePlay));
    QVERIFY(mci.Position() >= reached && mci.Position() < reached + 2000);
    QTRY_VERIFY_WITH_TIMEOUT(mci.Position() > reached + 100, 5000); // playing on from there
}

void TestCdPlayer::nextWhilePlaying() {
    clickStart();
    MciControl& mci = *form_->MMControl4;
    const int before = mci.commandLog().size();
    click(Button::Next);
    QCOMPARE(commandsSince(before), QStringList({"stop", "Next"}));
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("1"));
    QCOMPARE(mci.Track(), 2);
    QCOMPARE(mci.Position(), 3000);
    QCOMPARE(mci.Mode(), int(MciControl::ModeStop));
    QTest::qWait(150);
    QCOMPARE(mci.Position(), 3000);
    QVERIFY(mci.buttons()->button(Button::Play)->isEnabled());
    QVERIFY(!mci.buttons()->button(Button::Stop)->isEnabled());
}

void TestCdPlayer::ejectThenPlayFindsNoDisc() {
    clickStart();
    MciControl& mci = *form_->MMControl4;
    QSignalSpy completed(&mci, &MciControl::EjectCompleted);
    const int before = mci.commandLog().size();
    click(Button::Eject);
    QCOMPARE(completed.count(), 1);
    QCOMPARE(commandsSince(before), QStringList({"Eject", "play"}));
    QVERIFY(!mci.Error().isEmpty()); // the play found no disc
    QCOMPARE(mci.Mode(), int(MciControl::ModeNotOpen));
    QCOMPARE(mci.Position(), 0);
    QCOMPARE(mci.Track(), 0);
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("1"));
    for (int i = 0; i < gb::MciButtons::kCount; ++i)
        QVERIFY(!mci.buttons()->button(Button(i))->isEnabled());
    QCOMPARE(dialogs_.shown.size(), 0);
}

void TestCdPlayer::startAfterEjectPlaysAgain() {
    clickStart();
    MciControl& mci = *form_->MMControl4;
    mci.setTo(4000);
    mci.setCommand(QStringLiteral("Seek"));
    click(Button::Eject);
    QCOMPARE(mci.Mode(), int(MciControl::ModeNotOpen));
    QCOMPARE(mci.Track(), 0);
    const int before = mci.commandLog().size();
    clickStart();
    QCOMPARE(commandsSince(before), QStringList({"Open", "PLAY"}));
    QVERIFY2(mci.Error().isEmpty(), qPrintable(mci.Error()));
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("1"));
    QCOMPARE(mci.Mode(), int(MciControl::ModePlay));
    QCOMPARE(mci.Length(), 9000);
    QVERIFY(mci.Position() < 2000); // from the disc's start, not from where it was ejected
    QTRY_VERIFY_WITH_TIMEOUT(mci.Position() > 100, 5000);
    QVERIFY(mci.buttons()->button(Button::Eject)->isEnabled());
    QVERIFY(mci.buttons()->button(Button::Stop)->isEnabled());
    QVERIFY(!mci.buttons()->button(Button::Play)->isEnabled());
    QCOMPARE(dialogs_.shown.size(), 0);
}

void TestCdPlayer::controlButtonsAlone() {
    clickStart();
    MciControl& mci = *form_->MMControl4;
    const int before = mci.commandLog().size();
    click(Button::Stop);
    QCOMPARE(mci.Mode(), int(MciControl::ModeStop));
    const qint32 stopped = mci.Position();
    click(Button::Step);
    QCOMPARE(mci.Position(), stopped + 5000);
    QCOMPARE(mci.Track(), stopped + 5000 < 6000 ? 2 : 3);
    click(Button::Back);
    QCOMPARE(mci.Position(), stopped);
    click(Button::Play);
    QCOMPARE(mci.Mode(), int(MciControl::ModePlay));
    click(Button::Pause);
    QCOMPARE(mci.Mode(), int(MciControl::ModeStop));
    QCOMPARE(commandsSince(before), QStringList({"Stop", "Step", "Back", "Play", "Pause"}));
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("1"));
}

void TestCdPlayer::unplayableDisc_data() {
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QString>("reason"); // a part of the message
    QTest::newRow("no drive") << "no drive" << "CD";
    QTest::newRow("truncated image") << "truncated" << "disc.bin";
    QTest::newRow("missing bin") << "missing bin" << "disc.bin";
    QTest::newRow("drive link to nothing") << "dangling" << "gone.cue";
}

void TestCdPlayer::unplayableDisc() {
    QFETCH(QString, disc);
    QFETCH(QString, reason);
    if (disc == QLatin1String("no drive")) {
        char* system = cdio_get_default_device(nullptr);
        const bool hasDrive = system != nullptr;
        std::free(system);
        if (hasDrive)
            QSKIP("This machine has a CD drive of its own.");
        fs::remove(prefix_->prefix() / "dosdevices" / "d::");
    } else if (disc == QLatin1String("truncated")) {
        fs::resize_file(image_.bin, 2352 * 75 * 4); // ends inside track 2
    } else if (disc == QLatin1String("missing bin")) {
        fs::remove(image_.bin);
    } else {
        prefix_->link(QStringLiteral("d::"), prefix_->prefix() / "cd" / "gone.cue");
    }
    MciControl& mci = *form_->MMControl4;
    clickStart();
    QCOMPARE(mci.commandLog(), QStringList({"Open", "PLAY"}));
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("0"));
    QVERIFY(!mci.Error().isEmpty());
    QCOMPARE(mci.Mode(), int(MciControl::ModeNotOpen));
    // One message says why, in the reason the control recorded.
    QCOMPARE(dialogs_.shown.size(), 1);
    QCOMPARE(dialogs_.shown[0].title, QStringLiteral("CD Audio"));
    QVERIFY2(dialogs_.shown[0].prompt.startsWith(QStringLiteral("The CD cannot be played.\n\n")),
             qPrintable(dialogs_.shown[0].prompt));
    QVERIFY2(dialogs_.shown[0].prompt.contains(reason), qPrintable(dialogs_.shown[0].prompt));
    for (int i = 0; i < gb::MciButtons::kCount; ++i)
        QVERIFY(!mci.buttons()->button(Button(i))->isEnabled());
    clickStart(); // and again: the same, nothing stuck
    QCOMPARE(mci.commandLog().size(), 4);
    QCOMPARE(form_->Label14->Caption(), QStringLiteral("0"));
    QCOMPARE(dialogs_.shown.size(), 2);
}

void TestCdPlayer::quitStopsDisc() {
    clickStart();
    MciControl& mci = *form_->MMControl4;
    QCOMPARE(mci.Mode(), int(MciControl::ModePlay));
    int ends = 0, modeAtEnd = 0;
    const gb::Menus::EndProgram previous = gb::Menus::installEndProgram([&] {
        ++ends;
        modeAtEnd = mci.Mode();
    });
    form_->quit->trigger();
    gb::Menus::installEndProgram(previous);
    QCOMPARE(ends, 1);
    QCOMPARE(modeAtEnd, int(MciControl::ModeStop));
    QCOMPARE(mci.commandLog().last(), QStringLiteral("stop"));
    const qint32 position = mci.Position();
    QTest::qWait(150);
    QCOMPARE(mci.Position(), position);
}

QTEST_MAIN(TestCdPlayer)
#include "test_cd_player.moc"
