// The frame a window manager puts around a top-level window on X11, as it announces it in the
// EWMH property _NET_FRAME_EXTENTS (left, right, top, bottom). Off X11 (offscreen, Wayland)
// nothing here knows a frame, and every function says so.
#pragma once

#include <QMargins>
#include <QWidget>
#include <chrono>
#include <optional>

class QByteArray;

// The frame as the property holds it now, or nothing when it is not set (yet).
std::optional<QMargins> ReadFrameExtents(WId window);

// The frame a window that is not mapped yet will get. When no window manager runs, that is no
// frame at all; when one runs that answers _NET_REQUEST_FRAME_EXTENTS, it is asked and its answer
// awaited for at most `wait`. Nothing when the frame cannot be known before the window is mapped.
std::optional<QMargins> RequestFrameExtents(WId window, std::chrono::milliseconds wait);

// True when a native event delivered to a widget announces a change of the window's frame.
bool IsFrameExtentsChange(const QByteArray& eventType, void* message, WId window);
