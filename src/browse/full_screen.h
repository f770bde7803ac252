// The full-screen window Form6: a white, caption-less window the size of the
// screen showing the current picture of the "Image" page.
#pragma once

#include "platform/controls/form.h"
#include "platform/controls/image_box.h"

namespace gb {

class Form6 : public Form {
    Q_OBJECT
public:
    Form6();

    // The load step: with stretching off the picture shows at its natural
    // size at the top-left corner; with stretching on `full` takes the
    // screen's size and the picture fills it.
    void Form_Load(int stretchSetting, const PicturePtr& picture);

    ImageBox* full = nullptr;

signals:
    // A click on the window or the picture, or Escape: the window is to be
    // destroyed.
    void Unload();

private:
    void Form_Click();
    void Form_KeyDown(int keyCode);
    void full_Click();
};

} // namespace gb
