// The six pages of the main window's tab control, control by control.
// Positions are twips relative to the tab control (page controls) or to the
// container named.
#include "media/mci_control.h"
#include "shell/main_window.h"

#include <QImage>

namespace gb {

namespace {

// The hidden path field of a browsing block, in its invisible frame.
TextBox* hiddenPathField(Frame* frame, const char* name, const QString& caption) {
    // The caption goes on the frame, and hiding the frame hides the text box with it. The box
    // still holds its text for code to read and write.
    frame->setCaption(caption);
    frame->hide();
    return place<TextBox>(frame, name, 120, 240, 4155, 315);
}

// The timer is owned by the given object and ticks every kProgressTimerIntervalMs. It runs from
// the start only when enabled is true; of the three, only Timer2 is made that way.
Timer* progressTimer(QObject* owner, const char* name, bool enabled) {
    auto* t = new Timer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(kProgressTimerIntervalMs);
    t->setEnabled(enabled);
    return t;
}

MciControl* hiddenMci(QWidget* parent, const char* name) {
    // Places a media control at 120,3240 in its container and hides it. A container shorter than
    // 3240 + 375 = 3615 twips has to move it, as the Video page does.
    auto* m = place<MciControl>(parent, name, 120, 3240, 3255, 375);
    m->hide();
    return m;
}

} // namespace

void Form1::buildImagePage(QWidget* page) {
    SSPanel4 = place<Panel3D>(page, "SSPanel4", 450, 300, 5115, 4035);
    // The common dialog is parented to the page's backdrop panel. The Help Contents command uses
    // it to show the help file.
    CommonDialog1 = new CommonDialog(SSPanel4);
    CommonDialog1->setObjectName(QStringLiteral("CommonDialog1"));

    // The backdrop panel sits at 450,300. The content frame, made after it at 720,420, lies above
    // it.
    Frame1 = place<Frame>(page, "Frame1", 720, 420, 4515, 3675);
    // The path frame is made before the file lists and the tool frame that overlap it, so both lie
    // above it.
    Frame4 = place<Frame>(Frame1, "Frame4", 60, 1080, 4395, 135);
    Text1 = hiddenPathField(Frame4, "Text1", QStringLiteral("Image to be viewed:"));

    Frame3 = place<Frame>(Frame1, "Frame3", 60, 1020, 4395, 2595);
    Drive1 = place<DriveList>(Frame3, "Drive1", 60, 180, 4275, 330);
    Dir1 = place<DirList>(Frame3, "Dir1", 60, 540, 2115, 1950);
    File1 = place<FileList>(Frame3, "File1", 2220, 540, 2115, 1950);
    // The pattern string holds several extensions separated by semicolons, the same form the other
    // pages use.
    File1->setPattern(QStringLiteral("*.BMP;*.DIB;*.WMF;*.EMF;*.ICO;*.CUR"));

    // Frame14 runs from 180 to 1095 down and so overlaps the top of Frame3, which starts at 1020.
    // Being made last, it lies above Frame3.
    Frame14 = place<Frame>(Frame1, "Frame14", 60, 180, 4395, 915);
    SSCommand1 = place<CommandButton>(Frame14, "SSCommand1", 120, 180, 735, 675);
    SSCommand1->setCaption(QString(25, QLatin1Char(' ')) + QStringLiteral("&In"));
    SSCommand1->setPicture(QStringLiteral(":/buttons/zoomin.png"), QStringLiteral("Zoom in"));
    SSCommand2 = place<CommandButton>(Frame14, "SSCommand2", 840, 180, 735, 675);
    SSCommand2->setCaption(QString(29, QLatin1Char(' ')) + QStringLiteral("&Out"));
    SSCommand2->setPicture(QStringLiteral(":/buttons/zoomout.png"), QStringLiteral("Zoom out"));
    // The stretched preview squeezes the picture into 735 x 675, the size of the zoom buttons
    // beside it.
    Image2 = place<ImageBox>(Frame14, "Image2", 1680, 180, 735, 675);
    Image2->setStretch(true);
    Image2->setAccessibleName(QStringLiteral("Preview"));
    SSPanel14 = place<Panel3D>(Frame14, "SSPanel14", 2520, 180, 1755, 675);
    // The option buttons sit on Frame14 over SSPanel14, not inside it. Being made later, they lie
    // above the panel.
    Option1 = place<OptionButton>(Frame14, "Option1", 2640, 240, 1515, 255);
    Option1->setCaption(QStringLiteral("High-Resolution"));
    Option2 = place<OptionButton>(Frame14, "Option2", 2640, 540, 1530, 255);
    Option2->setCaption(QStringLiteral("Low-Resolution"));
    // Set after both exist, so high resolution is selected at first.
    Option1->setValue(true);
}

void Form1::buildMusicPage(QWidget* page) {
    SSPanel1 = place<Panel3D>(page, "SSPanel1", 450, 300, 5115, 4035);
    // The timer is owned by the page's backdrop panel and created stopped.
    Timer3 = progressTimer(SSPanel1, "Timer3", false);

    Frame5 = place<Frame>(page, "Frame5", 720, 420, 4515, 3675);
    // Frame5 is 3675 high, so the hidden control at 3240 with height 375 ends at 3615, inside it.
    MMControl3 = hiddenMci(Frame5, "MMControl3");
    Frame6 = place<Frame>(Frame5, "Frame6", 60, 1020, 4395, 75);
    Text2 = hiddenPathField(Frame6, "Text2", QStringLiteral("MIDI to be played:"));
    Frame7 = place<Frame>(Frame5, "Frame7", 60, 1020, 4395, 2595);
    Drive2 = place<DriveList>(Frame7, "Drive2", 60, 180, 4275, 330);
    Dir2 = place<DirList>(Frame7, "Dir2", 60, 540, 2115, 1950);
    File2 = place<FileList>(Frame7, "File2", 2220, 540, 2115, 1950);
    File2->setPattern(QStringLiteral("*.MID;*.RMI"));
    Frame2 = place<Frame>(Frame5, "Frame2", 60, 180, 4395, 915);
    SSCommand3 = place<CommandButton>(Frame2, "SSCommand3", 120, 180, 735, 675);
    SSCommand3->setAccessibleName(QStringLiteral("Stop"));
    // The bar begins right of the stop button: 120 + 735 = 855, with the bar at 960.
    ProgressBar2 = place<ProgressBar>(Frame2, "ProgressBar2", 960, 300, 3315, 435);
    ProgressBar2->setMin(0);
}

void Form1::buildSoundPage(QWidget* page) {
    SSPanel5 = place<Panel3D>(page, "SSPanel5", 450, 300, 5115, 4035);

    Frame8 = place<Frame>(page, "Frame8", 720, 420, 4515, 3675);
    MMControl2 = hiddenMci(Frame8, "MMControl2");
    Frame9 = place<Frame>(Frame8, "Frame9", 60, 1020, 4395, 75);
    Text3 = hiddenPathField(Frame9, "Text3", QStringLiteral("Sound to be played:"));
    Frame10 = place<Frame>(Frame8, "Frame10", 60, 1020, 4395, 2595);
    // Unlike Timer3 and Timer4, this timer is owned by the file frame rather than the page panel,
    // and it is created running.
    Timer2 = progressTimer(Frame10, "Timer2", true);
    Drive3 = place<DriveList>(Frame10, "Drive3", 60, 180, 4275, 330);
    Dir3 = place<DirList>(Frame10, "Dir3", 60, 540, 2115, 1950);
    File3 = place<FileList>(Frame10, "File3", 2220, 540, 2115, 1950);
    File3->setPattern(QStringLiteral("*.WAV"));
    Frame18 = place<Frame>(Frame8, "Frame18", 60, 180, 4395, 915);
    SSCommand7 = place<CommandButton>(Frame18, "SSCommand7", 120, 180, 735, 675);
    SSCommand7->setAccessibleName(QStringLiteral("Stop"));
    ProgressBar1 = place<ProgressBar>(Frame18, "ProgressBar1", 960, 300, 3315, 435);
    ProgressBar1->setMin(0);
}

void Form1::buildVideoPage(QWidget* page) {
    SSPanel6 = place<Panel3D>(page, "SSPanel6", 450, 300, 5115, 4035);
    // The timer is owned by the page's backdrop panel and created stopped, like Timer3.
    Timer4 = progressTimer(SSPanel6, "Timer4", false);

    Frame11 = place<Frame>(page, "Frame11", 720, 420, 4515, 3675);
    Frame12 = place<Frame>(Frame11, "Frame12", 60, 1020, 4395, 75);
    Text4 = hiddenPathField(Frame12, "Text4", QStringLiteral("Video to be played:"));
    Frame13 = place<Frame>(Frame11, "Frame13", 60, 1020, 4395, 2595);
    Drive4 = place<DriveList>(Frame13, "Drive4", 60, 180, 4275, 330);
    Dir4 = place<DirList>(Frame13, "Dir4", 60, 540, 2115, 1950);
    File4 = place<FileList>(Frame13, "File4", 2220, 540, 2115, 1950);
    File4->setPattern(QStringLiteral("*.AVI;*.MOV"));

    // The player frame is a child of the page, not of Frame11. It is made after Frame11, so it
    // lies above the top of that frame (720 to 5235 across, 420 to 4095 down).
    Frame19 = place<Frame>(page, "Frame19", 780, 600, 4395, 915);
    MMControl1 = hiddenMci(Frame19, "MMControl1");
    // Frame19 is only 915 high, so the default top of 3240 would put the control outside it; the
    // control moves to 120,120 instead.
    MMControl1->Move(120, 120, 3255, 375);
    SSCommand16 = place<CommandButton>(Frame19, "SSCommand16", 120, 180, 735, 675);
    SSCommand16->setAccessibleName(QStringLiteral("Play"));
    SSCommand15 = place<CommandButton>(Frame19, "SSCommand15", 840, 180, 735, 675);
    SSCommand15->setAccessibleName(QStringLiteral("Stop"));
    // This bar is narrower than the other pages' bars (2595 against 3315) because it starts at
    // 1680, after two buttons that end at 840 + 735 = 1575.
    ProgressBar3 = place<ProgressBar>(Frame19, "ProgressBar3", 1680, 300, 2595, 435);
    ProgressBar3->setMin(0);
}

void Form1::buildCdPage(QWidget* page) {
    SSPanel7 = place<Panel3D>(page, "SSPanel7", 450, 300, 5115, 4035);
    Frame21 = place<Frame>(page, "Frame21", 720, 420, 4515, 3675);
    Frame23 = place<Frame>(Frame21, "Frame23", 60, 180, 4395, 1815);
    SSPanel13 = place<Panel3D>(Frame23, "SSPanel13", 120, 240, 4155, 1455);
    SSCommand9 = place<CommandButton>(SSPanel13, "SSCommand9", 120, 120, 735, 1215);
    SSCommand9->setAccessibleName(QStringLiteral("Start CD"));
    // Unlike the other three media controls, this one is not hidden. Quit sends it the stop
    // command.
    MMControl4 = place<MciControl>(SSPanel13, "MMControl4", 960, 120, 3075, 495);
    Label16 = place<Label>(SSPanel13, "Label16", 960, 780, 2175, 255);
    Label16->setCaption(QStringLiteral("Current CD Audio Track"));
    // Label14 gets no caption here, hence the accessible name. It sits right of its title label
    // (960 + 2175 = 3135, label at 3240).
    Label14 = place<Label>(SSPanel13, "Label14", 3240, 780, 795, 255);
    Label14->setFont(windowFont(true));
    Label14->setAccessibleName(QStringLiteral("Current CD track"));
}

void Form1::buildAboutPage(QWidget* page) {
    SSPanel8 = place<Panel3D>(page, "SSPanel8", 420, 360, 5115, 4035);
    // The image box is placed with a zero size and no stretching, and the banner picture is set
    // right after.
    Image5 = place<ImageBox>(SSPanel8, "Image5", 180, 120, 0, 0);
    Image5->setStretch(false);
    Image5->setPicture(RasterPicture::artwork(QStringLiteral(":/about/banner.bmp")));
    Image5->setAccessibleName(QStringLiteral("Glimmerbox 2.01"));
    // The label sits near the bottom of the About panel: 3540 + 315 = 3855, within the panel's
    // 4035 height.
    Label10 = place<Label>(SSPanel8, "Label10", 180, 3540, 4695, 315);
    Label10->setBorderStyle(1);
    Label10->setBackColor(Qt::white);
    Label10->setForeColor(Qt::black);
    Label10->setFont(windowFont(false));
    Label10->setAlignment(Qt::AlignCenter);
    Label10->setCaption(QStringLiteral("Webpage: https://glimmerbox.example.org/"));
}

} // namespace gb
