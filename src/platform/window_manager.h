// What a top-level window asks of the desktop's window manager before it is
// mapped: which parts of a frame to draw, and to map the window in its
// normal (not iconified) state.
#pragma once

#include <QRect>
#include <QtGlobal>
#include <optional>

class QWidget;

namespace gb {

// A frame request in the form X11 window managers read it (the Motif window
// manager hints): which functions the frame offers and which decorations it
// draws.
struct FrameRequest {
    enum : quint32 { FunctionsField = 1u << 0, DecorationsField = 1u << 1 };
    enum : quint32 { FunctionResize = 1u << 1, FunctionMove = 1u << 2,
                     FunctionMinimize = 1u << 3, FunctionMaximize = 1u << 4,
                     FunctionClose = 1u << 5 };
    enum : quint32 { DecorBorder = 1u << 1, DecorResizeHandle = 1u << 2,
                     DecorTitle = 1u << 3, DecorMenu = 1u << 4,
                     DecorMinimize = 1u << 5, DecorMaximize = 1u << 6 };
    quint32 flags = 0;
    quint32 functions = 0;
    quint32 decorations = 0;
};

// A title bar carrying the caption and a border, nothing else: no window
// menu, no minimise, maximise or close buttons. The window can be moved and
// minimised: Window > Minimize asks the window manager for the minimised
// state, which window managers that follow these hints (mutter) refuse to a
// window that does not offer the minimise function.
FrameRequest titleAndBorderOnly();

// Tells the window manager how to frame `window` and that it is to be mapped
// in its normal state, replacing a request to start iconified that a window
// keeps from an earlier minimise. `frame` may be null to leave the frame as
// the toolkit asked for it. Call while the window's native window exists and
// before it is mapped; on window systems without such hints it does nothing.
void prepareToMap(QWidget* window, const FrameRequest* frame);

// The rectangle the window covers on the screen with the frame the window
// manager drew around it (its _NET_FRAME_EXTENTS), in the toolkit's
// pixels; nothing where the window system does not tell (not X11, or the
// window not on screen) or the window manager has not yet carried out the
// window's last move or resize.
std::optional<QRect> framedRect(QWidget* window);

// The property under which a window keeps the last framed rectangle it
// measured (a QRect), for other windows that must keep clear of it.
inline constexpr const char* kFramedRectProperty = "gbFramedRect";

// On a desktop that places every window itself (a native Wayland session)
// the program cannot move its window; a window that has to take a new place
// (centred again, or widened past the edge of the screen) is mapped afresh
// instead, so the compositor places it anew at its present size, whole on
// the screen. Requests made within one turn of the event loop are taken
// together, and none is carried out while a message box is open. Elsewhere
// it does nothing: the window's own position holds.
void placeAfresh(QWidget* window);

// Brings a top-level window to the user: shown, out of its minimised state,
// raised above the others and given the keyboard focus. The request is made
// on the user's behalf (it answers the user starting the program again), so
// window managers that hold back programs taking the focus honour it. On a
// native Wayland session, where a program can neither restore its own
// minimised window nor take the focus, the window is mapped afresh, which
// compositors show in front and active.
void bringToFront(QWidget* window);

} // namespace gb
