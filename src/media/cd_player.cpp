// The CD player's handlers. Failures are left to the control, which records
// them and changes nothing: with no disc the steps still run and the track
// shown is whatever the control reports. Start then says once why no disc
// plays (no drive, no disc, a damaged image).
#include "media/cd_player.h"

#include "media/mci_control.h"
#include "platform/dialogs.h"
#include "shell/main_window.h"

namespace gb {

namespace {
constexpr int kCdTab = 4;
}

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
    connect(form_.MMControl4, &MciControl::Done, this, &CdPlayer::MMControl4_Done);
    MciControl::prepareOnPage(*form_.SSTab1, kCdTab, QStringLiteral("cdaudio"));
}

void CdPlayer::SSCommand9_Click() {
    MciControl& mci = *form_.MMControl4;
    mci.setNotify(false);
    mci.setWait(true);
    mci.setShareable(false);
    mci.setDeviceType(QStringLiteral("cdaudio"));
    mci.setCommand(QStringLiteral("Open"));
    // A disc already playing refuses a second Open and plays on: only a
    // control left with nothing open has a disc that cannot be played.
    const QString failure =
        mci.Mode() == MciControl::ModeNotOpen ? mci.Error() : QString();
    mci.setCommand(QStringLiteral("PLAY"));
    showTrack(mci.Track());
    if (!failure.isEmpty())
        Dialogs::current().messageBox(QStringLiteral("CD Audio"),
                                      QStringLiteral("The CD cannot be played.\n\n%1").arg(failure));
}

void CdPlayer::MMControl4_Done(int notifyCode) {
    if (notifyCode == MciControl::NotifyFailure && !form_.MMControl4->Error().isEmpty())
        Dialogs::current().messageBox(QStringLiteral("CD Audio"),
                                      QStringLiteral("The CD stopped playing.\n\n%1")
                                          .arg(form_.MMControl4->Error()));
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
