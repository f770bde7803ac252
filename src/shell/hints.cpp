// The status-line hints of the main window.
#include "shell/hints.h"

#include "shell/main_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <array>

namespace gb {

namespace {

using E = HintEvent;

constexpr const char* kStretch =
    "Check this box to make the image stretch to the size of the view window/screen";
constexpr const char* kDir = "Double Click to change directory";
constexpr const char* kFile = "Press Enter or Double-click to view/play file.";
constexpr const char* kFullView = "Click view window to view in Full-Screen";
constexpr const char* kCdTrack = "This is the current CD Track";
constexpr const char* kPlaying = "This will show the playing status";
constexpr const char* kCloseView = "Click this to close the Full-Size view window";
constexpr const char* kFullScreen = "Click to view Full-Screen";

constexpr std::array kHints = {
    Hint{"Check1", E::Move, kStretch},
    Hint{"Check2", E::Press, kStretch},
    Hint{"Dir1", E::Move, kDir},
    Hint{"Dir2", E::Move, kDir},
    Hint{"Dir3", E::Move, kDir},
    Hint{"Dir4", E::Move, kDir},
    Hint{"File1", E::Move, kFile},
    Hint{"File2", E::Move, kFile},
    Hint{"File3", E::Move, kFile},
    Hint{"File4", E::Move, kFile},
    Hint{"Image1", E::Move, kFullView},
    Hint{"Image3", E::Move, kFullView},
    Hint{"Image2", E::Move, "This is the preview window for the selected image"},
    Hint{"Image2", E::Click, "This is the preview of the current image"},
    Hint{"Image4", E::Move, "This is the current logo"},
    Hint{"Label10", E::Move, "Point your web browser here to get updates,information,support!"},
    Hint{"Label14", E::Move, kCdTrack},
    Hint{"Label16", E::Move, kCdTrack},
    Hint{"Option1", E::Move, "Use this mode if your screen resolution is 1024x768 or higher"},
    Hint{"Option2", E::Move, "Use this mode if your screen resolution is less than 1024x768"},
    Hint{"ProgressBar1", E::Move, kPlaying},
    Hint{"ProgressBar2", E::Move, kPlaying},
    Hint{"ProgressBar3", E::Move, kPlaying},
    Hint{"SSCommand1", E::Move, "Zoom Into Current Image - Alt + I"},
    Hint{"SSCommand2", E::Move, "Zoom Out Of Current Image - Alt + O"},
    Hint{"SSCommand3", E::Move, "This stops the playing of MIDI music"},
    Hint{"SSCommand5", E::Move, "Restore backup logo files"},
    Hint{"SSCommand6", E::Move, kCloseView},
    Hint{"SSCommand8", E::Move, kCloseView},
    Hint{"SSCommand7", E::Move, "This stops the playing of the Wave file"},
    Hint{"SSCommand9", E::Move, "This will start the playback of the CD in your drive"},
    Hint{"SSCommand10", E::Move, "Backup current logo files"},
    Hint{"SSCommand11", E::Move, "Close logo change menu"},
    Hint{"SSCommand12", E::Move, "Apply changes to logo file"},
    Hint{"SSCommand13", E::Move, kFullScreen},
    Hint{"SSCommand18", E::Move, kFullScreen},
    Hint{"SSCommand15", E::Move, "This will stop the playing of the video"},
    Hint{"SSCommand16", E::Move, "This will start the playback of the video"},
    // Backgrounds that blank the line.
    Hint{"Form1", E::Move, ""},
    Hint{"status", E::Move, ""},
    Hint{"Frame1", E::Move, ""},
    Hint{"Frame2", E::Move, ""},
    Hint{"Frame3", E::Move, ""},
    Hint{"Frame5", E::Move, ""},
    Hint{"Frame7", E::Move, ""},
    Hint{"Frame8", E::Move, ""},
    Hint{"Frame10", E::Move, ""},
    Hint{"Frame11", E::Move, ""},
    Hint{"Frame13", E::Move, ""},
    Hint{"Frame14", E::Move, ""},
    Hint{"Frame17", E::Move, ""},
    Hint{"Frame18", E::Move, ""},
    Hint{"Frame19", E::Move, ""},
    Hint{"Frame20", E::Move, ""},
    Hint{"Frame21", E::Move, ""},
    Hint{"Frame23", E::Move, ""},
    Hint{"Frame24", E::Move, ""},
    Hint{"SSPanel4", E::Move, ""},
    Hint{"SSPanel5", E::Move, ""},
    Hint{"SSPanel6", E::Move, ""},
    Hint{"SSPanel8", E::Move, ""},
    Hint{"SSPanel10", E::Move, ""},
    Hint{"SSPanel7", E::Press, ""},
    // The tab control blanks the line when the pointer moves over its strip
    // or over a page's uncovered margin.
    Hint{"SSTab1", E::Move, ""},
};

// The control an event over `w` belongs to: the innermost widget that is a
// control of the window (inner parts such as a list's viewport or the tab
// strip belong to their control).
QWidget* owningControl(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (dynamic_cast<Control*>(w))
            return w;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

} // namespace

std::span<const Hint> hintTable() { return kHints; }

Hints::Hints(Form1& form) : form_(form) { qApp->installEventFilter(this); }

Hints::~Hints() { qApp->removeEventFilter(this); }

bool Hints::eventFilter(QObject* watched, QEvent* event) {
    HintEvent kind;
    switch (event->type()) {
    case QEvent::MouseMove:
        kind = HintEvent::Move;
        break;
    case QEvent::MouseButtonPress:
        kind = HintEvent::Press;
        break;
    case QEvent::MouseButtonRelease:
        kind = HintEvent::Click;
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &form_)
        return false;
    // The menu bar is not part of the window's client area: pointing at it
    // leaves the line as it is.
    if (widget != &form_ && widget != form_.client() && !form_.client()->isAncestorOf(widget))
        return false;
    // A mouse event travels up to the containers when a widget ignores it;
    // only its first delivery, to the widget under the pointer, counts.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint inWindow = widget->mapTo(&form_, mouse->position().toPoint());
    QWidget* under = form_.childAt(inWindow);
    if (!under)
        under = &form_;
    if (under != widget)
        return false;
    if (kind == HintEvent::Click && !widget->rect().contains(mouse->position().toPoint()))
        return false;
    QWidget* control = owningControl(widget);
    if (!control)
        return false;
    const QString name = control->objectName();
    for (const Hint& h : kHints) {
        if (h.event == kind && name == QLatin1String(h.control)) {
            form_.status->setCaption(QString::fromUtf8(h.text));
            break;
        }
    }
    return false;
}

} // namespace gb
