// The CD player's handlers. Failures are left to the control, which records
// them and changes nothing: with no disc the steps still run and the track
// shown is whatever the control reports.
#include "media/cd_player.h"

#include "media/mci_control.h"
#include "shell/main_window.h"

namespace gb {

CdPlayer::CdPlayer(Form1& form) : form_(form) {
    form_.SSCommand9->setCaption(QString());
    form_.SSCommand9->setPicture(QStringLiteral(":/buttons/bulb.png"), QStringLiteral("Start CD"));
    connect(form_.SSCommand9, &CommandButton::Click, this, &CdPlayer::SSCommand9_Click);
    connect(form_.MMControl4, &MciControl::PrevClick, this, &CdPlayer::MMControl4_PrevClick);
    connect(form_.MMControl4, &MciControl::PrevCompleted, this,
            &CdPlayer::MMControl4_PrevCompleted);
    connect(form_.MMControl4, &MciControl::NextClick, this, &CdPlayer::MMControl4_NextClick);
    connect(form_.MMControl4, &MciControl::EjectCompleted, this,
            &CdPlayer::MMControl4_EjectCompleted);
}

void CdPlayer::SSCommand9_Click() {
    MciControl& mci = *form_.MMControl4;
    mci.setNotify(false);
    mci.setWait(true);
    mci.setShareable(false);
    mci.setDeviceType(QStringLiteral("cdaudio"));
    mci.setCommand(QStringLiteral("Open"));
    mci.setCommand(QStringLiteral("PLAY"));
    showTrack(mci.Track());
}

void CdPlayer::showTrack(qint32 track) {
    form_.Label14->setCaption(QString::number(track));
    // The caption alone would tell a screen reader only the number.
    form_.Label14->setAccessibleName(QStringLiteral("Current CD track %1").arg(track));
}

void CdPlayer::MMControl4_PrevClick(int&) {
    form_.MMControl4->setCommand(QStringLiteral("stop"));
}

void CdPlayer::MMControl4_PrevCompleted(qint32) {
    showTrack(form_.MMControl4->Track());
    form_.MMControl4->setCommand(QStringLiteral("play"));
}

void CdPlayer::MMControl4_NextClick(int&) {
    form_.MMControl4->setCommand(QStringLiteral("stop"));
}

void CdPlayer::MMControl4_EjectCompleted(qint32) {
    form_.MMControl4->setCommand(QStringLiteral("play"));
}

} // namespace gb
