// The main window: its frame, its load step and the controls placed directly
// on it. The pages and overlays are built in main_window_pages.cpp and
// main_window_overlays.cpp.
#include "shell/main_window.h"

#include "media/mci_control.h"
#include "platform/files.h"
#include "shell/application.h"

#include <QApplication>
#include <QIcon>
#include <QMenuBar>

namespace gb {

namespace {
// Form_Load stores only the first line of this setting file, in WindowsDir.
const QString kSettingFile = QStringLiteral("c:\\windir.cfg");
}

// The menus are built before the window's controls. The subsystems are attached only after every
// control exists, because they keep pointers to the controls. Accessible names come last so that
// every control can be found by its object name.
Form1::Form1() : Form(nullptr, Form::Border::FixedCaptionOnly) {
    setObjectName(QStringLiteral("Form1"));
    setCaption(QStringLiteral("Glimmerbox 2.01"));
    setWindowIcon(programIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, lightGrey());
    setPalette(pal);
    setFont(windowFont());
    buildMenus();
    buildWindow();
    // Left and top start at 0. Form_Load later keeps the position, sets the same size again and
    // centres the window.
    Move(0, 0, 5955, 5895);
    attachSubsystems(*this, subsystems_);
    // This runs after building, so it only fills names the build left empty. Names set while
    // building, such as the status line's, stay as they are.
    nameControlsForAccessibility(*this);
}

Form1::~Form1() {
    // The subsystems hold pointers to controls: let them go first.
    subsystems_.clear();
}

Status Form1::Form_Load() {
    // Left() and Top() keep the current position while the size is set again. This happens before
    // centring, so the centre is worked out from the final size.
    Move(Left(), Top(), 5955, 5895);
    CenterOnScreen(*this);
    // On failure the error status is returned as it is and WindowsDir keeps its previous value.
    const Expected<QString> dir = Files::system().readFirstLine(kSettingFile);
    if (!dir)
        return dir.status();
    WindowsDir = *dir;
    return Status::success();
}

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // Each command gets an object name and a window-wide shortcut. An empty key sequence leaves
    // the action without a shortcut.
    auto action = [this](QMenu* menu, const char* name, const QString& caption,
                         const QKeySequence& shortcut) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a); // shortcuts work while the window is active, menu closed or not
        return a;
    };
    // Separators are actions too, and naming them lets every menu item be found by name.
    auto separator = [](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };

    File = bar->addMenu(QStringLiteral("&File"));
    File->setObjectName(QStringLiteral("File"));
    LCM = action(File, "LCM", QStringLiteral("&Logo Change Menu"), QKeySequence(Qt::CTRL | Qt::Key_L));
    // The Logo Change Menu command starts disabled.
    LCM->setEnabled(false);
    efef = separator(File, "efef");
    quit = action(File, "quit", QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    wifsd = bar->addMenu(QStringLiteral("&Window"));
    wifsd->setObjectName(QStringLiteral("wifsd"));
    Mini = action(wifsd, "Mini", QStringLiteral("&Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M));
    herg = separator(wifsd, "herg");
    ce = action(wifsd, "ce", QStringLiteral("&Center Window"), QKeySequence(Qt::CTRL | Qt::Key_C));

    hlp = bar->addMenu(QStringLiteral("&Help"));
    hlp->setObjectName(QStringLiteral("hlp"));
    ff = action(hlp, "ff", QStringLiteral("File &Format Help"), QKeySequence(Qt::CTRL | Qt::Key_H));
    fgsdg = separator(hlp, "fgsdg");
    Contents = action(hlp, "Contents", QStringLiteral("Help Contents"), QKeySequence(Qt::Key_F1));
}

void Form1::buildWindow() {
    QWidget* w = client();
    // Bottom-most first: later controls lie above earlier ones.
    SSPanel9 = place<Panel3D>(w, "SSPanel9", 0, 0, 5835, 5235);
    // Frame25 is a child of the background panel and starts hidden.
    Frame25 = place<Frame>(SSPanel9, "Frame25", 60, 5040, 5715, 75);
    Frame25->hide();

    // The status line sits at the bottom: top 4800 plus height 375 ends at 5175, inside the
    // 5235-high background panel.
    status = place<Panel3D>(w, "status", 60, 4800, 5715, 375);
    status->setBevelOuter(Panel3D::Bevel::Inset);
    status->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status->setFont(windowFont());
    {
        // The line's own palette fixes black text on the same light grey as the window.
        QPalette pal = status->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Window, lightGrey());
        status->setPalette(pal);
    }
    status->setAccessibleName(QStringLiteral("Status line"));

    SSTab1 = place<TabControl>(w, "SSTab1", 60, 60, 5715, 4635);
    // Tabs are added in this order, so tab index 0 is the Image page.
    buildImagePage(SSTab1->addTab(QStringLiteral("Image")));
    buildMusicPage(SSTab1->addTab(QStringLiteral("Music")));
    buildSoundPage(SSTab1->addTab(QStringLiteral("Sound")));
    buildVideoPage(SSTab1->addTab(QStringLiteral("Video")));
    buildCdPage(SSTab1->addTab(QStringLiteral("CD Audio")));
    buildAboutPage(SSTab1->addTab(QStringLiteral("About")));
    // Two panels of the tab control that belong to no page, parked below
    // its visible area until they are needed.
    buildLogoPanel();
    buildLowResolutionView();
    // The first tab is selected only after all pages and panels exist, so the Image page shows
    // first.
    SSTab1->setTab(0);

    // Its left edge at 5940 lies past the tab control's right edge (60 + 5715 = 5775). Because it
    // is made after the tab control, it lies above anything it overlaps.
    Frame20 = place<Frame>(w, "Frame20", 5940, 60, 5115, 4575);
    buildHighResolutionView();
}

} // namespace gb
