#include "platform/widgets/window_frame.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The 32-bit values of a property, at most `count`; empty when it is not set.
std::vector<uint32_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                               uint32_t count) {
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_window_t RootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A window manager that follows EWMH names its check window on the root window, and that
// window names itself again: a stale property left by a manager that has gone does not.
bool WindowManagerRuns(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> onRoot = Property(c, root, check, XCB_ATOM_WINDOW, 1);
    if (onRoot.empty()) return false;
    const std::vector<uint32_t> onChild = Property(c, onRoot.front(), check, XCB_ATOM_WINDOW, 1);
    return !onChild.empty() && onChild.front() == onRoot.front();
}

bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature) {
    const std::vector<uint32_t> supported = Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    return std::ranges::find(supported, feature) != supported.end();
}

std::optional<QMargins> ExtentsOf(xcb_connection_t* c, xcb_window_t window) {
    const std::vector<uint32_t> v = Property(c, window, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4) return std::nullopt;
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

}  // namespace

std::optional<QMargins> ReadFrameExtents(WId window) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return std::nullopt;
    return ExtentsOf(c, xcb_window_t(window));
}

std::optional<QMargins> RequestFrameExtents(WId window, std::chrono::milliseconds wait) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return std::nullopt;
    const xcb_window_t root = RootOf(c);
    if (!WindowManagerRuns(c, root)) return QMargins();
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!Supports(c, root, request)) return ExtentsOf(c, xcb_window_t(window));

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    // The answer is the property, set on the window. Its change notice goes to Qt's own event
    // queue, not to us, so the property is read again, with a short pause between the reads,
    // until it is there or the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto extents = ExtentsOf(c, xcb_window_t(window))) return extents;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool IsFrameExtentsChange(const QByteArray& eventType, void* message, WId window) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window != xcb_window_t(window)) return false;
    static const xcb_atom_t frameExtents = [] {
        xcb_connection_t* c = Connection();
        return c ? Atom(c, "_NET_FRAME_EXTENTS") : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return frameExtents != XCB_ATOM_NONE && notify->atom == frameExtents;
}
