// PathBracket: the path that records shapes instead of drawing them between BeginPath and
// EndPath, in output pixels, and how each recorded figure starts: anew, or going on from where
// the path ends when a line or curve starts at the current position. What is done with the
// finished path (filled, stroked, clipped) is the device context's.
#pragma once

#include <QPainterPath>
#include <QPolygonF>

#include "platform/metafile/canvas/metafile_canvas.h"

namespace metafile {

class PathBracket {
public:
    // Between BeginPath and EndPath: drawing is recorded instead of painted.
    bool IsOpen() const { return open_; }

    // Opens the bracket on an empty path.
    void Begin();
    // Closes the bracket; the path stays to be used.
    void End() { open_ = false; }
    // Closes the bracket and drops the path.
    void Abort();
    // Closes the open figure; the next one starts anew.
    void CloseFigure();
    // The current position moved: while the bracket is open, the next figure starts anew.
    void MoveTo();

    // Each Record call throws EInvalidGraphic when the path grows past kMaxPathElements.
    // Records `outline` as figures of their own; a `closed` one ends its figure.
    void Record(const QPainterPath& outline, bool closed);
    // Records lines through `points`. From the first point when it is not `fromCurrent`, or
    // when the open figure ended; otherwise the lines go on from where the path ends.
    void RecordLines(const QPolygonF& points, bool fromCurrent);
    // Records the curves of `curves` (a move, then three points a curve), going on from where
    // the path ends as RecordLines does.
    void RecordCurves(const QPainterPath& curves, bool fromCurrent);

    // Replaces the path by the outline that `pen` would paint along it.
    void Widen(const OutputPen& pen);

    // The path to fill or clip with, its curves flattened as the system's player flattens
    // them, filled by `fillRule` (by the winding rule once widened); the bracket is emptied.
    QPainterPath TakeFill(Qt::FillRule fillRule);
    // The path to stroke, its curves flattened; the bracket is emptied.
    QPainterPath TakeStroke();

private:
    void CheckSize() const;
    // Whether a figure from the current position goes on from where the path ends.
    bool Continues(bool fromCurrent) const { return fromCurrent && !needsMove_ && path_.elementCount() > 0; }

    bool open_ = false;
    bool needsMove_ = true;  // the next figure from the current position starts anew
    bool widened_ = false;   // an outline that overlaps itself
    QPainterPath path_;      // output pixels
};

}  // namespace metafile
