// Curves as the system's player draws them: a chain of cubic Bézier curves becomes the polyline
// the player strokes or fills in its place. Each curve is halved again and again in whole
// sixteenths of a unit (the halves' points rounded to them) until both control points lie
// between the ends along the chord's longer axis and within a unit of the chord across it, or
// eight halvings deep; the polyline runs through the ends of the pieces, rounded to whole units.
// Outside a path the player flattens in logical units, inside one in device pixels, so the same
// curve has other corners at other scales.
#pragma once

#include <QPoint>
#include <optional>
#include <span>
#include <vector>

namespace metafile {

// Coordinates of a curve's points must stay within this (in either direction) to be flattened;
// the system's own limit is of the same order.
inline constexpr int kMaxBezierCoordinate = 1 << 27;

// `p` rounded to the nearest whole unit (halves up, as the player rounds points), when it lies
// within kMaxBezierCoordinate; nothing beyond it (or when it is not a number).
std::optional<QPoint> WholePoint(QPointF p);

// The polyline of the curves `points` (a start and three points per curve: 3n + 1 of them, n of
// at least one; anything else gives nothing). Each curve adds at most 256 points.
std::vector<QPoint> FlattenBeziers(std::span<const QPoint> points);

}  // namespace metafile
