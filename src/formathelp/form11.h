// The File Format Help window Form11: six topic options, the topic's
// description and its list of formats, and an Ok button that closes the
// window and brings the main window back.
#pragma once

#include "platform/controls/basic.h"
#include "platform/controls/containers.h"
#include "platform/controls/form.h"

#include <QPointer>

namespace gb {

class Form11 : public Form {
    Q_OBJECT
public:
    // `mainWindow` is shown again when this window closes.
    explicit Form11(QWidget* mainWindow);

    // The load step: centre the window on the screen, keeping its size.
    void Form_Load();

    Panel3D* SSPanel1 = nullptr;
    Frame* Frame1 = nullptr;
    Label* Label3 = nullptr; // the topic's description
    Frame* Frame16 = nullptr;
    OptionButton* SSOption1 = nullptr; // Images
    OptionButton* SSOption2 = nullptr; // Music
    OptionButton* SSOption3 = nullptr; // Sound
    OptionButton* SSOption4 = nullptr; // Video
    OptionButton* SSOption5 = nullptr; // CD Audio
    OptionButton* SSOption6 = nullptr; // Logo Changer
    Label* Label1 = nullptr;           // the topic's formats
    Panel3D* SSPanel2 = nullptr;
    CommandButton* SSCommand1 = nullptr; // Ok

    void SSOption1_Click() { showTopic(0); }
    void SSOption2_Click() { showTopic(1); }
    void SSOption3_Click() { showTopic(2); }
    void SSOption4_Click() { showTopic(3); }
    void SSOption5_Click() { showTopic(4); }
    void SSOption6_Click() { showTopic(5); }
    // Ok: the window goes away and the main window comes back.
    void SSCommand1_Click();
    // The frame's close gesture does what Ok does.
    void Form_QueryClose() { SSCommand1_Click(); }

private:
    void buildWindow();
    void showTopic(int index);

    QPointer<QWidget> mainWindow_;
    bool closing_ = false;
};

} // namespace gb
