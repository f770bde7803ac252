// The "Sound" page's player: a wave file chosen in File3 plays through the
// hidden MMControl2 while Timer2, running from the start, copies its position
// into ProgressBar1.
#pragma once

#include <QObject>

namespace gb {

class Form1;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(Form1& form);

    void File3_KeyDown(int keyCode);
    void File3_DblClick();
    void SSCommand7_Click();
    void Timer2_Timer();
    void MMControl2_Done(int notifyCode);

private:
    void openAndPlay();
    Form1& form_;
};

} // namespace gb
