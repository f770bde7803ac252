// The "CD Audio" page's player: SSCommand9 opens the disc through the
// visible MMControl4 and plays it; Label14 shows the track after Start and
// after Prev. The control's own buttons do the rest. A disc that cannot be
// played, or stops on a failure, is explained in one message.
#pragma once

#include <QObject>

namespace gb {

class Form1;

class CdPlayer : public QObject {
    Q_OBJECT
public:
    explicit CdPlayer(Form1& form);

    void SSCommand9_Click();
    void MMControl4_PrevClick(int& cancel);
    void MMControl4_PrevCompleted(qint32 errorCode);
    void MMControl4_NextClick(int& cancel);
    void MMControl4_EjectCompleted(qint32 errorCode);
    void MMControl4_Done(int notifyCode);

private:
    void showTrack(qint32 track);
    Form1& form_;
};

} // namespace gb
