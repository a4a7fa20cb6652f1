// Arcs as the system's player draws them outside a path: the pixels of the ellipse inscribed in
// a box, walked quarter by quarter from where the radial through the start point cuts it to
// where the radial through the end point does. The one-pixel outline, the chord or pie closing
// it and the fill inside are then the polyline and polygon through these pixels.
#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

namespace metafile {

// Boxes wider or taller than this are drawn as curves instead (the list grows with the box).
inline constexpr int kMaxArcBoxSide = 1 << 16;

// The ellipse's pixels in `box` (device pixels; its right and bottom edges one past the last
// column and row), from the start radial to the end radial (points relative to the box's centre
// as the player takes it: left + width / 2, top + height / 2), counter-clockwise on the screen
// unless `clockwise`. The same radial twice gives the whole ellipse.
std::vector<QPoint> ArcPixels(const QRect& box, QPoint start, QPoint end, bool clockwise);

}  // namespace metafile
