// Window-manager hints of top-level windows, written straight onto the X11
// window where the program runs on X11.
#include "platform/window_manager.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(GB_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace gb {

FrameRequest titleAndBorderOnly() {
    FrameRequest r;
    r.flags = FrameRequest::FunctionsField | FrameRequest::DecorationsField;
    r.functions = FrameRequest::FunctionMove;
    r.decorations = FrameRequest::DecorBorder | FrameRequest::DecorTitle;
    return r;
}

#if defined(GB_HAVE_XCB)

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

// WM_HINTS: keep what the toolkit wrote (input, icon, group) and set the
// initial state to normal.
void mapInNormalState(xcb_connection_t* c, xcb_window_t w) {
    constexpr quint32 kInputHint = 1u << 0, kStateHint = 1u << 1, kNormalState = 1;
    quint32 hints[9] = {kInputHint, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    if (reply && reply->format == 32) {
        const int n = std::min(xcb_get_property_value_length(reply) / 4, 9);
        std::memcpy(hints, xcb_get_property_value(reply), std::size_t(n) * 4);
    }
    std::free(reply);
    hints[0] |= kStateHint;
    hints[2] = kNormalState;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints);
}

void writeFrameRequest(xcb_connection_t* c, xcb_window_t w, const FrameRequest& frame) {
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    const quint32 hints[5] = {frame.flags, frame.functions, frame.decorations, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, hints);
}

} // namespace

void prepareToMap(QWidget* window, const FrameRequest* frame) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->isWindow())
        return;
    xcb_connection_t* c = x11->connection();
    const auto w = xcb_window_t(window->winId());
    if (!c || !w)
        return;
    // The same connection the toolkit maps the window on, so these requests
    // reach the server before the map.
    if (frame)
        writeFrameRequest(c, w, *frame);
    if (!(window->windowState() & Qt::WindowMinimized))
        mapInNormalState(c, w);
    xcb_flush(c);
}

#else

void prepareToMap(QWidget*, const FrameRequest*) {}

#endif

} // namespace gb
