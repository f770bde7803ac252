// The logo panel and the two full-size picture views of the main window.
#include "shell/main_window.h"

namespace gb {

namespace {

// Makes a scroll bar for a full-size view with an empty range: minimum, maximum and value are all
// 0 until a range is set. It steps by 100 for a small change and 200 for a large one.
ScrollBar* viewScrollBar(QWidget* parent, const char* name, Qt::Orientation o, int l, int t,
                         int w, int h) {
    auto* bar = new ScrollBar(o, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->Move(l, t, w, h);
    bar->setMin(0);
    bar->setMax(0);
    bar->setValue(0);
    bar->setSmallChange(100);
    bar->setLargeChange(200);
    return bar;
}

} // namespace

void Form1::buildLogoPanel() {
    // Its top at 4995 lies below the tab control's 4635-twip height, so the panel starts out of
    // sight inside the tab control.
    SSPanel10 = place<Panel3D>(SSTab1, "SSPanel10", 480, 4995, 5115, 4035);
    SSTab1->addOverlay(SSPanel10);
    Frame24 = place<Frame>(SSPanel10, "Frame24", 240, 240, 4635, 3195);
    Frame24->setCaption(QStringLiteral("Windows 95 Logo Changer"));
    // SSPanel15 is built before the three option buttons that share its area on Frame24, so the
    // buttons lie above it.
    SSPanel15 = place<Panel3D>(Frame24, "SSPanel15", 120, 540, 2895, 1155);
    Option5 = place<OptionButton>(Frame24, "Option5", 180, 660, 2715, 255);
    Option5->setCaption(QStringLiteral("Change startup to current."));
    Option4 = place<OptionButton>(Frame24, "Option4", 180, 960, 2775, 315);
    Option4->setCaption(QStringLiteral("Change shutdown to current."));
    Option3 = place<OptionButton>(Frame24, "Option3", 180, 1320, 2655, 255);
    Option3->setCaption(QStringLiteral("Change turn-off to current."));
    // Set after all three exist, so shutdown is the choice selected at first.
    Option4->setValue(true);
    Image4 = place<ImageBox>(Frame24, "Image4", 3120, 540, 1395, 1155);
    // Stretching makes any logo fill the 1395 x 1155 box.
    Image4->setStretch(true);
    Image4->setAccessibleName(QStringLiteral("Current logo"));
    // The four buttons step down Frame24 by 300 twips each, from top 1860 to 2760.
    SSCommand12 = place<CommandButton>(Frame24, "SSCommand12", 120, 1860, 4395, 315);
    SSCommand12->setCaption(QStringLiteral("Apply change"));
    SSCommand10 = place<CommandButton>(Frame24, "SSCommand10", 120, 2160, 4395, 315);
    SSCommand10->setCaption(QStringLiteral("Backup logo files"));
    SSCommand5 = place<CommandButton>(Frame24, "SSCommand5", 120, 2460, 4395, 315);
    SSCommand5->setCaption(QStringLiteral("Restore logo files from backup"));
    SSCommand11 = place<CommandButton>(Frame24, "SSCommand11", 120, 2760, 4395, 315);
    SSCommand11->setCaption(QStringLiteral("Close logo change menu"));
    // The label is placed on SSPanel10 below Frame24, whose bottom is 240 + 3195 = 3435.
    Label13 = place<Label>(SSPanel10, "Label13", 240, 3600, 4635, 255);
    Label13->setCaption(QStringLiteral("Files must be  BMP, 320x400 Resolution and 256 colors"));
}

void Form1::buildLowResolutionView() {
    // Its top at 5000 is past the tab control's 4635-twip height, parking the view out of sight
    // like the logo panel.
    Frame17 = place<Frame>(SSTab1, "Frame17", 420, 5000, 5145, 4470);
    SSTab1->addOverlay(Frame17);
    Frame17->setAutoFillBackground(true); // covers the page beneath it
    SSPanel2 = place<Panel3D>(Frame17, "SSPanel2", 120, 240, 4515, 3315);
    SSPanel2->setBevelOuter(Panel3D::Bevel::Inset);
    // The picture box covers its inset panel exactly, at 0,0 with the panel's 4515 x 3315 size,
    // and does not stretch the picture.
    Image1 = place<ImageBox>(SSPanel2, "Image1", 0, 0, 4515, 3315);
    Image1->setStretch(false);
    Image1->setAccessibleName(QStringLiteral("Picture"));
    // The vertical bar sits right of the viewport (120 + 4515 = 4635, bar at 4740) with the
    // viewport's height. The horizontal bar sits below it (240 + 3315 = 3555, bar at 3660) with
    // the viewport's width.
    VScroll1 = viewScrollBar(Frame17, "VScroll1", Qt::Vertical, 4740, 240, 255, 3315);
    HScroll1 = viewScrollBar(Frame17, "HScroll1", Qt::Horizontal, 120, 3660, 4515, 255);
    SSPanel12 = place<Panel3D>(Frame17, "SSPanel12", 120, 3960, 4875, 435);
    Check2 = place<CheckBox>(SSPanel12, "Check2", 120, 60, 1935, 315);
    Check2->setCaption(QStringLiteral("Stretch to Window"));
    SSCommand13 = place<CommandButton>(SSPanel12, "SSCommand13", 4140, 60, 675, 315);
    SSCommand13->setPicture(QStringLiteral(":/buttons/fullscreen.png"), QStringLiteral("Full screen"));
    // The close button fills the corner where the two bars meet: 4620 to 4995 across and 3540 to
    // 3915 down.
    SSCommand6 = place<CommandButton>(Frame17, "SSCommand6", 4620, 3540, 375, 375);
    SSCommand6->setCaption(QStringLiteral("X"));
    SSCommand6->setAccessibleName(QStringLiteral("Close view"));
}

void Form1::buildHighResolutionView() {
    // This is the same layout as the low-resolution view but inside Frame20. Its options panel
    // sits at top 4020 instead of 3960, and its check box is 1815 wide instead of 1935.
    SSPanel3 = place<Panel3D>(Frame20, "SSPanel3", 120, 240, 4515, 3315);
    SSPanel3->setBevelOuter(Panel3D::Bevel::Inset);
    Image3 = place<ImageBox>(SSPanel3, "Image3", 0, 0, 4515, 3315);
    Image3->setStretch(false);
    Image3->setAccessibleName(QStringLiteral("Picture"));
    VScroll2 = viewScrollBar(Frame20, "VScroll2", Qt::Vertical, 4740, 240, 255, 3315);
    HScroll2 = viewScrollBar(Frame20, "HScroll2", Qt::Horizontal, 120, 3660, 4515, 255);
    SSPanel11 = place<Panel3D>(Frame20, "SSPanel11", 120, 4020, 4875, 435);
    Check1 = place<CheckBox>(SSPanel11, "Check1", 120, 60, 1815, 315);
    Check1->setCaption(QStringLiteral("Stretch to Window"));
    SSCommand18 = place<CommandButton>(SSPanel11, "SSCommand18", 4140, 60, 675, 315);
    SSCommand18->setPicture(QStringLiteral(":/buttons/fullscreen.png"), QStringLiteral("Full screen"));
    SSCommand8 = place<CommandButton>(Frame20, "SSCommand8", 4620, 3540, 375, 375);
    SSCommand8->setCaption(QStringLiteral("X"));
    SSCommand8->setAccessibleName(QStringLiteral("Close view"));
}

} // namespace gb
