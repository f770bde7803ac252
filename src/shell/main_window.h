// The main window Form1: the tab control with its six pages, the status
// line, the two full-size views, the logo panel and the menu bar.
#pragma once

#include "platform/common_dialog.h"
#include "platform/controls/basic.h"
#include "platform/controls/containers.h"
#include "platform/controls/file_lists.h"
#include "platform/controls/form.h"
#include "platform/controls/image_box.h"
#include "platform/controls/progress_bar.h"
#include "platform/controls/scroll_bar.h"
#include "platform/status.h"

#include <QAction>
#include <QMenu>
#include <memory>
#include <vector>

namespace gb {

class MciControl;

// Interval of the progress timers (Timer2, Timer3, Timer4): one tick per
// frame of a 60 Hz display, as often as a bar can visibly move. A shorter
// interval only wakes the program for nothing.
constexpr int kProgressTimerIntervalMs = 16;

class Form1 : public Form {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    // The load step: size 5955 x 5895 twips, centre on the screen, read
    // WindowsDir from the setting file. Fails when the setting cannot be read.
    Status Form_Load();

    // The whole first line of c:\windir.cfg, read once while loading.
    QString WindowsDir;

    // ---- On the window, topmost first
    Frame* Frame20 = nullptr;  // high-resolution full-size view
    TabControl* SSTab1 = nullptr;
    Panel3D* status = nullptr; // status line
    Panel3D* SSPanel9 = nullptr;
    Frame* Frame25 = nullptr;

    // ---- "Image" page
    Panel3D* SSPanel4 = nullptr;
    CommonDialog* CommonDialog1 = nullptr;
    Frame* Frame1 = nullptr;
    Frame* Frame14 = nullptr;
    CommandButton* SSCommand1 = nullptr; // zoom in
    CommandButton* SSCommand2 = nullptr; // zoom out
    ImageBox* Image2 = nullptr;          // preview
    Panel3D* SSPanel14 = nullptr;
    OptionButton* Option1 = nullptr; // High-Resolution
    OptionButton* Option2 = nullptr; // Low-Resolution
    Frame* Frame3 = nullptr;
    DriveList* Drive1 = nullptr;
    DirList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    Frame* Frame4 = nullptr;
    TextBox* Text1 = nullptr;

    // ---- "Music" page
    Panel3D* SSPanel1 = nullptr;
    Timer* Timer3 = nullptr;
    Frame* Frame5 = nullptr;
    Frame* Frame2 = nullptr;
    ProgressBar* ProgressBar2 = nullptr;
    CommandButton* SSCommand3 = nullptr;
    Frame* Frame7 = nullptr;
    DriveList* Drive2 = nullptr;
    DirList* Dir2 = nullptr;
    FileList* File2 = nullptr;
    Frame* Frame6 = nullptr;
    TextBox* Text2 = nullptr;
    MciControl* MMControl3 = nullptr;

    // ---- "Sound" page
    Panel3D* SSPanel5 = nullptr;
    Frame* Frame8 = nullptr;
    Frame* Frame18 = nullptr;
    ProgressBar* ProgressBar1 = nullptr;
    CommandButton* SSCommand7 = nullptr;
    Frame* Frame10 = nullptr;
    Timer* Timer2 = nullptr;
    DriveList* Drive3 = nullptr;
    DirList* Dir3 = nullptr;
    FileList* File3 = nullptr;
    Frame* Frame9 = nullptr;
    TextBox* Text3 = nullptr;
    MciControl* MMControl2 = nullptr;

    // ---- "Video" page
    Panel3D* SSPanel6 = nullptr;
    Timer* Timer4 = nullptr;
    Frame* Frame19 = nullptr;
    ProgressBar* ProgressBar3 = nullptr;
    CommandButton* SSCommand16 = nullptr; // play
    CommandButton* SSCommand15 = nullptr; // stop
    MciControl* MMControl1 = nullptr;
    Frame* Frame11 = nullptr;
    Frame* Frame13 = nullptr;
    DriveList* Drive4 = nullptr;
    DirList* Dir4 = nullptr;
    FileList* File4 = nullptr;
    Frame* Frame12 = nullptr;
    TextBox* Text4 = nullptr;

    // ---- "CD Audio" page
    Panel3D* SSPanel7 = nullptr;
    Frame* Frame21 = nullptr;
    Frame* Frame23 = nullptr;
    Panel3D* SSPanel13 = nullptr;
    MciControl* MMControl4 = nullptr;
    CommandButton* SSCommand9 = nullptr; // start
    Label* Label16 = nullptr;
    Label* Label14 = nullptr;

    // ---- "About" page
    Panel3D* SSPanel8 = nullptr;
    ImageBox* Image5 = nullptr;
    Label* Label10 = nullptr;

    // ---- Overlays of the tab control
    Panel3D* SSPanel10 = nullptr; // logo panel
    Frame* Frame24 = nullptr;
    OptionButton* Option5 = nullptr; // startup
    OptionButton* Option4 = nullptr; // shutdown
    OptionButton* Option3 = nullptr; // turn-off
    Panel3D* SSPanel15 = nullptr;
    ImageBox* Image4 = nullptr;
    CommandButton* SSCommand12 = nullptr; // apply
    CommandButton* SSCommand10 = nullptr; // backup
    CommandButton* SSCommand5 = nullptr;  // restore
    CommandButton* SSCommand11 = nullptr; // close logo panel
    Label* Label13 = nullptr;

    Frame* Frame17 = nullptr; // low-resolution full-size view
    Panel3D* SSPanel2 = nullptr;
    ImageBox* Image1 = nullptr;
    ScrollBar* VScroll1 = nullptr;
    ScrollBar* HScroll1 = nullptr;
    Panel3D* SSPanel12 = nullptr;
    CheckBox* Check2 = nullptr;
    CommandButton* SSCommand13 = nullptr;
    CommandButton* SSCommand6 = nullptr;

    // ---- High-resolution view (inside Frame20)
    Panel3D* SSPanel3 = nullptr;
    ImageBox* Image3 = nullptr;
    ScrollBar* VScroll2 = nullptr;
    ScrollBar* HScroll2 = nullptr;
    Panel3D* SSPanel11 = nullptr;
    CheckBox* Check1 = nullptr;
    CommandButton* SSCommand18 = nullptr;
    CommandButton* SSCommand8 = nullptr;

    // ---- Menu bar
    QMenu* File = nullptr;
    QAction* LCM = nullptr;
    QAction* efef = nullptr;
    QAction* quit = nullptr;
    QMenu* wifsd = nullptr;
    QAction* Mini = nullptr;
    QAction* herg = nullptr;
    QAction* ce = nullptr;
    QMenu* hlp = nullptr;
    QAction* ff = nullptr;
    QAction* fgsdg = nullptr;
    QAction* Contents = nullptr;

private:
    void buildWindow();
    void buildMenus();
    void buildImagePage(QWidget* page);
    void buildMusicPage(QWidget* page);
    void buildSoundPage(QWidget* page);
    void buildVideoPage(QWidget* page);
    void buildCdPage(QWidget* page);
    void buildAboutPage(QWidget* page);
    void buildLogoPanel();
    void buildLowResolutionView();
    void buildHighResolutionView();

    // The subsystems that give the controls their behaviour.
    std::vector<std::unique_ptr<QObject>> subsystems_;
};

// Gives captionless controls accessible names.
void nameControlsForAccessibility(Form1& form);

// Creates the objects whose handlers drive Form1's controls (one per
// subsystem); they live as long as the window.
void attachSubsystems(Form1& form, std::vector<std::unique_ptr<QObject>>& owned);

} // namespace gb
