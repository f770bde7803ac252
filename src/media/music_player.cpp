// The music player's handlers.
#include "media/music_player.h"

#include "browse/file_panes.h"
#include "media/mci_control.h"
#include "platform/dialogs.h"
#include "shell/main_window.h"

namespace gb {

namespace {
// Page index on which the sequencer is prepared.
constexpr int kMusicTab = 1;
}

MusicPlayer::MusicPlayer(Form1& form) : form_(form) {
    form_.SSCommand3->setCaption(QString());
    form_.SSCommand3->setPicture(QStringLiteral(":/buttons/stop.png"), QStringLiteral("Stop"));
    connect(form_.File2, &FileList::KeyDown, this, &MusicPlayer::File2_KeyDown);
    connect(form_.File2, &FileList::DblClick, this, &MusicPlayer::File2_DblClick);
    connect(form_.SSCommand3, &CommandButton::Click, this, &MusicPlayer::SSCommand3_Click);
    connect(form_.Timer3, &Timer::Timer_, this, &MusicPlayer::Timer3_Timer);
    connect(form_.MMControl3, &MciControl::Done, this, &MusicPlayer::MMControl3_Done);
    // Coming to the Music page prepares the sequencer, so the first file the user picks opens
    // quickly.
    MciControl::prepareOnPage(*form_.SSTab1, kMusicTab, QStringLiteral("sequencer"));
}

void MusicPlayer::File2_KeyDown(int keyCode) {
    if (keyCode == 13)
        openAndPlay();
}

void MusicPlayer::File2_DblClick() { openAndPlay(); }

// Enter on the list and a double click both come here.
void MusicPlayer::openAndPlay() {
    MciControl& mci = *form_.MMControl3;
    // Text2's text is read below as the file name to open.
    SelectedFilePath(*form_.File2, *form_.Text2);
    mci.setTimeFormat(0);
    // Stop, Unload and Close run before each Open; with nothing open they only record a failure,
    // which Open then replaces.
    mci.setCommand(QStringLiteral("STOP"));
    mci.setCommand(QStringLiteral("Unload"));
    mci.setCommand(QStringLiteral("Close"));
    // These settings are used up by Open; PLAY later runs without Wait and returns at once,
    // leaving the timer to follow the song.
    mci.setNotify(false);
    mci.setWait(true);
    mci.setShareable(false);
    // An empty type leaves the device to be chosen from the file.
    mci.setDeviceType(QString());
    mci.setFileName(form_.Text2->text());
    mci.setCommand(QStringLiteral("Open"));
    // Read straight after Open, before PLAY records its own result.
    const QString failure = openFailureMessage(mci);
    // After a failed Open the length is 0, so the bar stays empty; the unit is milliseconds, like
    // Position.
    form_.ProgressBar2->setMax(qint32(mci.Length()));
    mci.setCommand(QStringLiteral("PLAY"));
    // The timer starts even after a failure; with nothing open Position reads 0.
    form_.Timer3->setEnabled(true);
    // A file that would not open leaves an empty bar; the user is told why.
    if (!failure.isEmpty())
        Dialogs::current().messageBox(QStringLiteral("Music"), failure);
}

void MusicPlayer::SSCommand3_Click() {
    // The timer stops first, so the bar keeps the last position shown.
    form_.Timer3->setEnabled(false);
    form_.MMControl3->setCommand(QStringLiteral("Stop"));
}

// Called on each tick of Timer3; reads 0 once the device is closed.
void MusicPlayer::Timer3_Timer() { form_.ProgressBar2->setValue(qint32(form_.MMControl3->Position())); }

// Done arrives when the song ends or fails while playing, through the device's signals connected
// in open().
void MusicPlayer::MMControl3_Done(int notifyCode) {
    // Read before the commands below replace the reason.
    const QString failure = playbackFailureMessage(*form_.MMControl3, notifyCode);
    form_.Timer3->setEnabled(false);
    form_.ProgressBar2->setValue(0);
    form_.MMControl3->setCommand(QStringLiteral("Stop"));
    form_.MMControl3->setCommand(QStringLiteral("UNLOAD"));
    // Close starts a new generation, so any Done still queued for this song is dropped.
    form_.MMControl3->setCommand(QStringLiteral("CLOSE"));
    // A song that stopped on a failure is closed like one that ended; the
    // user is told why.
    if (!failure.isEmpty())
        Dialogs::current().messageBox(QStringLiteral("Music"), failure);
}

} // namespace gb
