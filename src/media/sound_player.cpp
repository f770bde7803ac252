// The sound player's handlers.
#include "media/sound_player.h"

#include "browse/file_panes.h"
#include "media/mci_control.h"
#include "platform/dialogs.h"
#include "shell/main_window.h"

namespace gb {

namespace {
constexpr int kSoundTab = 2;
}

SoundPlayer::SoundPlayer(Form1& form) : form_(form) {
    form_.SSCommand7->setCaption(QString());
    form_.SSCommand7->setPicture(QStringLiteral(":/buttons/stop.png"), QStringLiteral("Stop"));
    connect(form_.File3, &FileList::KeyDown, this, &SoundPlayer::File3_KeyDown);
    connect(form_.File3, &FileList::DblClick, this, &SoundPlayer::File3_DblClick);
    connect(form_.SSCommand7, &CommandButton::Click, this, &SoundPlayer::SSCommand7_Click);
    connect(form_.Timer2, &Timer::Timer_, this, &SoundPlayer::Timer2_Timer);
    connect(form_.MMControl2, &MciControl::Done, this, &SoundPlayer::MMControl2_Done);
    MciControl::prepareOnPage(*form_.SSTab1, kSoundTab, QStringLiteral("waveaudio"));
    // Timer2 runs from start-up, but its ticks copy the position of an open
    // sound: with none open they would change nothing, so it waits, still
    // enabled, until one opens.
    const auto holdWhileNothingOpen = [this] {
        form_.Timer2->setHeld(form_.MMControl2->Mode() == MciControl::ModeNotOpen);
    };
    connect(form_.MMControl2, &MciControl::stateChanged, this, holdWhileNothingOpen);
    holdWhileNothingOpen();
}

void SoundPlayer::File3_KeyDown(int keyCode) {
    if (keyCode == 13)
        openAndPlay();
}

void SoundPlayer::File3_DblClick() { openAndPlay(); }

void SoundPlayer::openAndPlay() {
    MciControl& mci = *form_.MMControl2;
    SelectedFilePath(*form_.File3, *form_.Text3);
    mci.setTimeFormat(0);
    mci.setCommand(QStringLiteral("stop"));
    mci.setCommand(QStringLiteral("Unload"));
    mci.setCommand(QStringLiteral("Close"));
    mci.setNotify(false);
    mci.setWait(true);
    mci.setShareable(false);
    mci.setDeviceType(QString());
    mci.setFileName(form_.Text3->text());
    mci.setCommand(QStringLiteral("Open"));
    const QString failure = openFailureMessage(mci);
    form_.ProgressBar1->setMax(qint32(mci.Length()));
    mci.setCommand(QStringLiteral("PLAY"));
    form_.Timer2->setEnabled(true);
    // A file that would not open leaves an empty bar; the user is told why.
    if (!failure.isEmpty())
        Dialogs::current().messageBox(QStringLiteral("Sound"), failure);
}

void SoundPlayer::SSCommand7_Click() {
    // Timer2 keeps running: its next tick shows the stopped position again.
    form_.ProgressBar1->setValue(0);
    form_.MMControl2->setCommand(QStringLiteral("Stop"));
}

void SoundPlayer::Timer2_Timer() { form_.ProgressBar1->setValue(qint32(form_.MMControl2->Position())); }

void SoundPlayer::MMControl2_Done(int notifyCode) {
    // Read before the commands below replace the reason.
    const QString failure = playbackFailureMessage(*form_.MMControl2, notifyCode);
    form_.Timer2->setEnabled(false);
    form_.ProgressBar1->setValue(0);
    form_.MMControl2->setCommand(QStringLiteral("UNLOAD"));
    form_.MMControl2->setCommand(QStringLiteral("CLOSE"));
    // A sound that stopped on a failure is closed like one that ended; the
    // user is told why.
    if (!failure.isEmpty())
        Dialogs::current().messageBox(QStringLiteral("Sound"), failure);
}

} // namespace gb
