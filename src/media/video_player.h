// The "Video" page's player: a clip chosen in File4 plays through the hidden
// MMControl1, whose device shows the picture in its own window, while Timer4
// copies the position into ProgressBar3.
#pragma once

#include <QObject>

namespace gb {

class Form1;

class VideoPlayer : public QObject {
    Q_OBJECT
public:
    explicit VideoPlayer(Form1& form);

    void File4_KeyDown(int keyCode);
    void File4_DblClick();
    void SSCommand15_Click();
    void SSCommand16_Click();
    void Timer4_Timer();
    void MMControl1_Done(int notifyCode);

private:
    void openAndPlay();
    Form1& form_;
};

} // namespace gb
