#include "platform/widgets/window_frame.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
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

bool IsMapped(const QByteArray& eventType, void* message, WId window) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
    return static_cast<const xcb_map_notify_event_t*>(message)->window == xcb_window_t(window);
}

bool OnX11() {
    return Connection() != nullptr;
}

bool WindowManagerRunning() {
    xcb_connection_t* c = Connection();
    return !c || WindowManagerRuns(c, RootOf(c));
}

std::optional<QSize> ClientSizeOnServer(WId window) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return std::nullopt;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    if (!reply) return std::nullopt;
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

namespace {

// Qt asks the window manager for resize steps of one logical pixel (WM_NORMAL_HINTS), which are
// two device pixels at scale 2: a frame with an odd share of the outer size could then never fit.
// The steps go back to one device pixel. (Qt writes the hints anew whenever it shows the window.)
void AllowEveryDeviceSize(xcb_connection_t* c, xcb_window_t window) {
    constexpr uint32_t kResizeSteps = 1u << 6;  // PResizeInc
    constexpr size_t kWidthStep = 9, kHeightStep = 10, kHintsLength = 18;
    std::vector<uint32_t> hints =
        Property(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, kHintsLength);
    if (hints.size() < kHintsLength || !(hints[0] & kResizeSteps)) return;
    if (hints[kWidthStep] <= 1 && hints[kHeightStep] <= 1) return;
    hints[kWidthStep] = hints[kHeightStep] = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, uint32_t(hints.size()), hints.data());
}

}  // namespace

bool PlaceClientOnServer(WId window, const std::optional<QPoint>& position, const QSize& size) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return false;
    xcb_get_geometry_reply_t* now =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    if (!now) return true;
    // Only what differs is asked for: a window manager may answer any request on a window it
    // has not taken on yet by placing it itself (weston puts it inside its frame's margin).
    uint16_t mask = 0;
    std::vector<uint32_t> values;
    if (position && (now->x != position->x() || now->y != position->y())) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values = {uint32_t(position->x()), uint32_t(position->y())};
    }
    if (now->width != size.width() || now->height != size.height()) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values.push_back(uint32_t(size.width()));
        values.push_back(uint32_t(size.height()));
    }
    std::free(now);
    if (!mask) return true;
    AllowEveryDeviceSize(c, xcb_window_t(window));
    xcb_configure_window(c, xcb_window_t(window), mask, values.data());
    xcb_flush(c);
    return true;
}

namespace {

// See FollowWindowPlaces. Events reach the filter before the toolkit handles them.
class PlaceFollower : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t" || !message) return false;
        xcb_connection_t* c = Connection();
        if (!c) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_REPARENT_NOTIFY: {
                const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
                if (!Ours(reparent->window)) break;
                std::erase_if(frames_, [&](const auto& entry) { return entry.second == reparent->window; });
                if (reparent->parent != RootOf(c)) {
                    // The frame's own moves are announced to whoever asks for them.
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, reparent->parent, XCB_CW_EVENT_MASK, &mask);
                    frames_[reparent->parent] = reparent->window;
                }
                told_.erase(reparent->window);
                Check(c, reparent->window);
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
                if (Ours(map->window)) Check(c, map->window);
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
                if (const auto frame = frames_.find(configure->window); frame != frames_.end()) {
                    Check(c, frame->second);
                } else if (configure->event == configure->window && Ours(configure->window)) {
                    if (event->response_type & 0x80) {
                        // A place from the window manager, which the toolkit takes as it is.
                        told_[configure->window] = QPoint(configure->x, configure->y);
                        Check(c, configure->window);
                    } else {
                        // The toolkit asks the server for the place itself.
                        told_.erase(configure->window);
                    }
                }
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
                frames_.erase(destroy->window);
                told_.erase(destroy->window);
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    static bool Ours(xcb_window_t id) {
        return std::ranges::any_of(QGuiApplication::topLevelWindows(), [id](const QWindow* window) {
            return window->handle() && window->winId() == WId(id);
        });
    }

    // Reads the window's place on the screen and, when the toolkit was last told another one
    // (or nothing the filter knows of), tells it the right one as a window manager would.
    void Check(xcb_connection_t* c, xcb_window_t window) {
        const xcb_window_t root = RootOf(c);
        xcb_translate_coordinates_reply_t* place =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (place && geometry) {
            const QPoint onScreen(place->dst_x, place->dst_y);
            const auto told = told_.find(window);
            if (told == told_.end() || told->second != onScreen) {
                xcb_configure_notify_event_t notify{};
                notify.response_type = XCB_CONFIGURE_NOTIFY;
                notify.event = window;
                notify.window = window;
                notify.above_sibling = XCB_WINDOW_NONE;
                notify.x = int16_t(onScreen.x());
                notify.y = int16_t(onScreen.y());
                notify.width = geometry->width;
                notify.height = geometry->height;
                xcb_send_event(c, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(c);
                told_[window] = onScreen;
            }
        }
        std::free(place);
        std::free(geometry);
    }

    // Frame window -> the program's window inside it.
    std::map<xcb_window_t, xcb_window_t> frames_;
    // The place the toolkit was last told for a window by a synthetic ConfigureNotify, the
    // window manager's or ours.
    std::map<xcb_window_t, QPoint> told_;
};

}  // namespace

void FollowWindowPlaces() {
    if (!OnX11()) return;
    static PlaceFollower follower;
    qApp->installNativeEventFilter(&follower);
}
