// Box outlines as the system's player draws them one pixel wide: the pixels of a round box's or
// an ellipse's outline in the order the player walks them, and the shape inside them.
#pragma once

#include <QPainterPath>
#include <QPolygon>
#include <QRect>
#include <optional>

namespace metafile {

// Box outlines longer than this are stroked as shapes rather than listed pixel by pixel.
inline constexpr int kMaxRingSide = 1 << 16;

// The pixels of an ellipse one pixel wide inside the whole-pixel box `b` (edges included), as
// the system draws a one-pixel outline: in each column the pixels nearest the curve above and
// below the centre, in each row those nearest it left and right of the centre. The corners of a
// round box are the four quarters of such an ellipse of the corner's size, pulled apart to the
// box's corners and joined by its straight edges; an ellipse is a round box whose corner is the
// whole box. Listed counter-clockwise from the rightmost pixel at or above the top-right
// quarter's centre, where the system starts the outline and so its dashes.
QPolygon RoundBoxRing(const QRect& b, QSize corner);

// The pixels of each row of `box` from the first to the last that `ring` holds there, as a
// shape whose edges lie on pixel edges; none when a row holds none.
std::optional<QPainterPath> RowSpans(const QPolygon& ring, const QRect& box);

}  // namespace metafile
