// The "Music" page's player: a MIDI file chosen in File2 plays through the
// hidden MMControl3 while Timer3 copies its position into ProgressBar2.
#pragma once

#include <QObject>

namespace gb {

class Form1;

class MusicPlayer : public QObject {
    Q_OBJECT
public:
    explicit MusicPlayer(Form1& form);

    void File2_KeyDown(int keyCode);
    void File2_DblClick();
    void SSCommand3_Click();
    void Timer3_Timer();
    void MMControl3_Done(int notifyCode);

private:
    void openAndPlay();
    Form1& form_;
};

} // namespace gb
