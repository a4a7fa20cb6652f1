// One-pixel lines written pixel by pixel, as the system's player draws them: its Bresenham
// steps and tie rules, its dash runs in whole pixels, straight into an image's rows.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRect>
#include <optional>

#include "platform/metafile/canvas/metafile_canvas.h"

namespace metafile {

// An image's rows, to be written pixel by pixel: 32-bit RGB or 24-bit BGR.
struct PixelRows {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    bool rgb32 = true;
};

// Writes a one-pixel line's pixels in `color`, solid or dashed, its gaps in `gap` when given,
// those outside `area` left out; false (nothing written) when the path or the pen cannot be
// drawn so: a point off whole pixels or too far out, dashes of fractions of a pixel, or more
// pixels than are worth writing one by one.
bool WriteLinePixels(const PixelRows& rows, const QRect& area, const QPainterPath& path, const OutputPen& pen,
                     QColor color, std::optional<QColor> gap);

// The pixels a clip path holds when it is a rectangle along the axes: those whose centres lie
// inside. Nothing when it is another shape, or when an edge passes so near a row or column of
// centres that the rasteriser's own rule would decide.
std::optional<QRect> ClipRectangle(const QPainterPath& path);

}  // namespace metafile
