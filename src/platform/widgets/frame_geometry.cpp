/*
 * Converts window geometry between logical and device pixels, each number scaled and rounded on
 * its own by one shared helper.
 */
#include "platform/widgets/frame_geometry.h"

#include <cmath>

namespace {

int Scaled(int value, qreal ratio) {
    // Halves round away from zero: at 1.5, 11 gives 17 and -3 gives -5.
    return int(std::lround(value * ratio));
}

}  // namespace

QRect ToDevicePixels(const QRect& logical, qreal ratio) {
    // Edges are not scaled themselves: at 1.5, x 1 and width 1 become 2 and 2, ending at 4, not 3.
    return {QPoint(Scaled(logical.x(), ratio), Scaled(logical.y(), ratio)),
            ToDevicePixels(logical.size(), ratio)};
}

QSize ToDevicePixels(const QSize& logical, qreal ratio) {
    return {Scaled(logical.width(), ratio), Scaled(logical.height(), ratio)};
}

QMargins ToDevicePixels(const QMargins& logical, qreal ratio) {
    return {Scaled(logical.left(), ratio), Scaled(logical.top(), ratio), Scaled(logical.right(), ratio),
            Scaled(logical.bottom(), ratio)};
}

QPoint ToLogicalPixels(const QPoint& device, qreal ratio) {
    return {Scaled(device.x(), 1 / ratio), Scaled(device.y(), 1 / ratio)};
}

QSize ToLogicalPixels(const QSize& device, qreal ratio) {
    // Rounding loses pixels: at 1.5, 100 becomes 67, which scales back to 101.
    return {Scaled(device.width(), 1 / ratio), Scaled(device.height(), 1 / ratio)};
}
