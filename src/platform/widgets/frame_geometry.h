// The arithmetic of a top-level window's frame. A window manager gives its frame in device
// pixels; the window's design gives its outer rectangle in logical pixels. Both meet here, in
// device pixels, so that at any scale the outer rectangle is the logical one scaled as the
// toolkit scales a window's geometry.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// A window's logical rectangle in device pixels by the toolkit's own rule for window geometry:
// the top-left corner and the size are each scaled and rounded to the nearest pixel.
QRect ToDevicePixels(const QRect& logical, qreal ratio);
QSize ToDevicePixels(const QSize& logical, qreal ratio);

// A frame a platform gives in logical pixels, in device pixels.
QMargins ToDevicePixels(const QMargins& logical, qreal ratio);
// Back to logical pixels for a platform that works in them, rounded to the nearest pixel.
QPoint ToLogicalPixels(const QPoint& device, qreal ratio);
QSize ToLogicalPixels(const QSize& device, qreal ratio);
