// Pens and brushes as the records give them, turned into the canvas's output pens and brushes
// at the time of drawing: widths through the mapping, style bits into dashes, caps and joins,
// hatch styles into patterns or solid colours.
#pragma once

#include <QColor>
#include <QTransform>

#include "platform/metafile/canvas/metafile_canvas.h"
#include "platform/metafile/gdi_objects.h"

namespace metafile {

// What of the drawing state a brush is painted with: the solid hatch styles take the text or
// the background colour, and in the opaque background mode a hatch's gaps are filled.
struct BrushSetting {
    QColor text;
    QColor background;
    bool opaque = false;
};

OutputBrush TranslateBrush(const LogBrush& lb, const BrushSetting& setting);

// `logicalToOutput` maps the pen's width and user dashes; `miterLimit` is the state's.
OutputPen TranslatePen(const LogPen& lp, const QTransform& logicalToOutput, double miterLimit,
                       const BrushSetting& setting);

inline OutputBrush SolidBrush(QColor color) {
    OutputBrush brush;
    brush.color = color;
    return brush;
}

}  // namespace metafile
