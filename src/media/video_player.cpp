// The video player's handlers.
#include "media/video_player.h"

#include "browse/file_panes.h"
#include "media/mci_control.h"
#include "platform/dialogs.h"
#include "shell/main_window.h"

namespace gb {

namespace {
constexpr int kVideoTab = 3;
}

VideoPlayer::VideoPlayer(Form1& form) : form_(form) {
    form_.SSCommand15->setCaption(QString());
    form_.SSCommand15->setPicture(QStringLiteral(":/buttons/stop.png"), QStringLiteral("Stop"));
    form_.SSCommand16->setCaption(QString());
    form_.SSCommand16->setPicture(QStringLiteral(":/buttons/bulb.png"), QStringLiteral("Play"));
    connect(form_.File4, &FileList::KeyDown, this, &VideoPlayer::File4_KeyDown);
    connect(form_.File4, &FileList::DblClick, this, &VideoPlayer::File4_DblClick);
    connect(form_.SSCommand15, &CommandButton::Click, this, &VideoPlayer::SSCommand15_Click);
    connect(form_.SSCommand16, &CommandButton::Click, this, &VideoPlayer::SSCommand16_Click);
    connect(form_.Timer4, &Timer::Timer_, this, &VideoPlayer::Timer4_Timer);
    connect(form_.MMControl1, &MciControl::Done, this, &VideoPlayer::MMControl1_Done);
    MciControl::prepareOnPage(*form_.SSTab1, kVideoTab, QStringLiteral("avivideo"));
}

void VideoPlayer::File4_KeyDown(int keyCode) {
    if (keyCode == 13)
        openAndPlay();
}

void VideoPlayer::File4_DblClick() { openAndPlay(); }

void VideoPlayer::openAndPlay() {
    MciControl& mci = *form_.MMControl1;
    SelectedFilePath(*form_.File4, *form_.Text4);
    mci.setCommand(QStringLiteral("stop"));
    mci.setCommand(QStringLiteral("Unload"));
    mci.setCommand(QStringLiteral("Close"));
    mci.setNotify(false);
    mci.setWait(true);
    mci.setShareable(false);
    mci.setDeviceType(QString());
    mci.setFileName(form_.Text4->text());
    mci.setCommand(QStringLiteral("Open"));
    const QString failure = openFailureMessage(mci);
    mci.setTimeFormat(2);
    form_.ProgressBar3->setMax(qint32(mci.Length()));
    mci.setCommand(QStringLiteral("PLAY"));
    form_.Timer4->setEnabled(true);
    // A clip that would not open leaves an empty bar; the user is told why.
    if (!failure.isEmpty())
        Dialogs::current().messageBox(QStringLiteral("Video"), failure);
}

void VideoPlayer::SSCommand15_Click() {
    form_.Timer4->setEnabled(false);
    form_.MMControl1->setCommand(QStringLiteral("stop"));
}

void VideoPlayer::SSCommand16_Click() {
    form_.MMControl1->setCommand(QStringLiteral("play"));
    form_.Timer4->setEnabled(true);
}

void VideoPlayer::Timer4_Timer() { form_.ProgressBar3->setValue(qint32(form_.MMControl1->Position())); }

void VideoPlayer::MMControl1_Done(int notifyCode) {
    // One last tick, so the bar shows where the clip stopped (its end)
    // wherever the last regular tick fell.
    Timer4_Timer();
    form_.Timer4->setEnabled(false);
    // A clip that stopped on a failure stays open like one that ended; the
    // user is told why.
    if (const QString failure = playbackFailureMessage(*form_.MMControl1, notifyCode); !failure.isEmpty())
        Dialogs::current().messageBox(QStringLiteral("Video"), failure);
}

} // namespace gb
