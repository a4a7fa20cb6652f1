// The frame a window manager puts around a top-level window on X11, as it announces it in the
// EWMH property _NET_FRAME_EXTENTS (left, right, top, bottom), in device pixels; and the
// window's place and size as the X server has them. Off X11 (offscreen, Wayland) nothing here
// knows a frame, and every function says so.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>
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
// True when a native event delivered to a widget tells that the window has been mapped.
bool IsMapped(const QByteArray& eventType, void* message, WId window);

// True on X11, where the functions below act.
bool OnX11();

// False only on X11 with no window manager running: nobody else then gives a window the
// keyboard or draws a frame.
bool WindowManagerRunning();

// The client area's size in device pixels as the X server has it; nothing off X11.
std::optional<QSize> ClientSizeOnServer(WId window);

// Asks the X server (through the window manager, where one runs) for the client area's size,
// and its place when one is given, in device pixels: the toolkit's logical pixels cannot
// express every device pixel at a scale above 1. False off X11.
bool PlaceClientOnServer(WId window, const std::optional<QPoint>& position, const QSize& size);

// Keeps the toolkit's idea of where each of the program's top-level windows lies on the screen
// right on X11. A window manager must tell a client where its window went when it moves the
// frame around it (a synthetic ConfigureNotify in root coordinates); one that does not, or that
// gives the place inside its frame instead, leaves the toolkit with the place it asked for, and
// menus and completer lists open that far from what they belong to. The place is read from the
// server whenever a window is reparented, mapped or told a place, or its frame moves, and when
// it differs from what the toolkit was last told, the toolkit is told again. Call once, after
// the application object exists.
void FollowWindowPlaces();
