// Window-manager hints of top-level windows, written straight onto the X11
// window where the program runs on X11.
#include "platform/window_manager.h"

#include "platform/window_system.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#if defined(GB_HAVE_XCB)
#include <QHash>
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
    r.functions = FrameRequest::FunctionMove | FrameRequest::FunctionMinimize;
    r.decorations = FrameRequest::DecorBorder | FrameRequest::DecorTitle;
    return r;
}

#if defined(GB_HAVE_XCB)

namespace {

// Atoms are interned once per name: the program has one connection, and
// the frame checks ask for the same few after every placement.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    static QHash<QByteArray, xcb_atom_t> known;
    const QByteArray key(name);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    if (a != XCB_ATOM_NONE)
        known.insert(key, a);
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

std::optional<QRect> framedRect(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->isWindow() || !window->isVisible() || !window->windowHandle())
        return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const auto w = xcb_window_t(window->winId());
    if (!c || !w)
        return std::nullopt;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (!where)
        return std::nullopt;
    const int x = where->dst_x, y = where->dst_y;
    std::free(where);
    // left, right, top, bottom; none when no window manager frames it.
    quint32 extents[4] = {0, 0, 0, 0};
    if (const xcb_atom_t a = atom(c, "_NET_FRAME_EXTENTS"); a != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, a, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16)
            std::memcpy(extents, xcb_get_property_value(reply), 16);
        std::free(reply);
    }
    // Until the window manager has carried out the last move or resize, the
    // server and the toolkit disagree on where the window is: nothing is
    // known yet.
    const qreal ratio = window->devicePixelRatioF();
    const QRect client = window->geometry();
    if (QRectF(client.x() * ratio, client.y() * ratio, client.width() * ratio,
               client.height() * ratio)
            .toRect() != QRect(x, y, width, height))
        return std::nullopt;
    const QRect device(x - int(extents[0]), y - int(extents[2]),
                       width + int(extents[0] + extents[1]), height + int(extents[2] + extents[3]));
    if (ratio == 1.0)
        return device;
    return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio,
                  device.height() / ratio)
        .toRect();
}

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

namespace {

// _NET_ACTIVE_WINDOW with the source "pager": the desktop's way to let the
// user switch to a window. Qt's own request says "application", which window
// managers may answer by only marking the window as wanting attention.
void requestActivation(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window->windowHandle())
        return;
    xcb_connection_t* c = x11->connection();
    const auto w = xcb_window_t(window->winId());
    if (!c || !w)
        return;
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return;
    // The root window of the screen the window is on.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    constexpr quint32 kSourcePager = 2;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = active;
    event.data.data32[0] = kSourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace

#else

std::optional<QRect> framedRect(QWidget*) { return std::nullopt; }

void prepareToMap(QWidget*, const FrameRequest*) {}

namespace {
void requestActivation(QWidget*) {}
} // namespace

#endif

namespace {

// Hides and shows the window, keeping the control that had the keyboard: a
// new surface the compositor places, shows in front and activates.
void remap(QWidget* window) {
    QWidget* focus = window->focusWidget();
    window->hide();
    window->show();
    if (focus)
        focus->setFocus();
}

// Waits while a modal box is open, so the box stays over the window it
// belongs to.
void mapAfresh(QPointer<QWidget> window) {
    if (!window || !window->isVisible())
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, window, [window] { mapAfresh(window); });
        return;
    }
    window->setProperty("gbPlaceAfresh", false);
    remap(window);
}

} // namespace

void placeAfresh(QWidget* window) {
    if (!window || !window->isWindow() || !window->isVisible() || !onNativeWayland())
        return;
    if (window->property("gbPlaceAfresh").toBool())
        return;
    window->setProperty("gbPlaceAfresh", true);
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] { mapAfresh(w); });
}

void bringToFront(QWidget* window) {
    if (!window || !window->isWindow())
        return;
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->show();
    else if (onNativeWayland()) {
        // The compositor tells a program neither that its window is
        // minimised nor lets it take the focus; a window mapped anew is
        // restored and active on every compositor.
        remap(window);
    }
    window->raise();
    window->activateWindow();
    requestActivation(window);
}

} // namespace gb
