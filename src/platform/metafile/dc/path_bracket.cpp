/*
 * Builds one path from recorded outlines, lines and curves, then gives it up flattened. needsMove_
 * decides how figures join: Begin, CloseFigure and MoveTo set it, while RecordLines and
 * RecordCurves read it through Continues and clear it. Curves stay curves while recorded and are
 * flattened only in Widen, TakeFill and TakeStroke. widened_ tells TakeFill that Widen has
 * replaced the path by a stroke's outline.
 */
#include "platform/metafile/dc/path_bracket.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/metafile/dc/bezier_flattening.h"
#include "platform/metafile/dc/dc_limits.h"

namespace metafile {
namespace {

// The path with each curve turned into the polyline the player puts in its place: flattened in
// whole pixels, from its points rounded to them. A curve too far out to flatten stays a curve.
QPainterPath Flattened(const QPainterPath& path) {
    QPainterPath flat;
    flat.setFillRule(path.fillRule());
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flat.moveTo(e);
        } else if (e.isLineTo()) {
            flat.lineTo(e);
        } else {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            const QPointF start = flat.currentPosition();
            // A cubic takes three elements, c1 at i, then c2 and end; with the loop's own step
            // this moves on to the element after end.
            i += 2;
            const std::optional<QPoint> p0 = WholePoint(start), p1 = WholePoint(c1), p2 = WholePoint(c2),
                                        p3 = WholePoint(end);
            if (!p0 || !p1 || !p2 || !p3) {
                flat.cubicTo(c1, c2, end);
                continue;
            }
            const std::array<QPoint, 4> curve{*p0, *p1, *p2, *p3};
            const std::vector<QPoint> points = FlattenBeziers(curve);
            for (size_t k = 1; k < points.size(); ++k) flat.lineTo(points[k]);
        }
    }
    return flat;
}

}  // namespace

void PathBracket::CheckSize() const {
    // Runs after the elements are added, so path_ already holds them when this throws.
    if (size_t(path_.elementCount()) > kMaxPathElements) throw EInvalidGraphic(kMetafileNotValid);
}

void PathBracket::Begin() {
    open_ = true;
    widened_ = false;
    path_ = QPainterPath();
    needsMove_ = true;
}

void PathBracket::Abort() {
    open_ = false;
    path_ = QPainterPath();
}

void PathBracket::CloseFigure() {
    if (open_ && path_.elementCount() > 0) {
        path_.closeSubpath();
        needsMove_ = true;
    }
}

void PathBracket::MoveTo() {
    if (open_) needsMove_ = true;
}

void PathBracket::Record(const QPainterPath& outline, bool closed) {
    path_.addPath(outline);
    if (closed) needsMove_ = true;
    CheckSize();
}

void PathBracket::RecordLines(const QPolygonF& points, bool fromCurrent) {
    if (points.isEmpty()) return;
    // After Begin, lines A-B from the current position still move to A; lines B-C after them add
    // only C, as points[0] is never drawn to.
    if (!Continues(fromCurrent)) path_.moveTo(points[0]);
    for (qsizetype i = 1; i < points.size(); ++i) path_.lineTo(points[i]);
    needsMove_ = false;
    CheckSize();
}

void PathBracket::RecordCurves(const QPainterPath& curves, bool fromCurrent) {
    if (Continues(fromCurrent)) {
        // Element 0 is the move, left out here so that the figure isn't broken; seven elements
        // give curves at 1 and 4.
        for (int e = 1; e + 2 < curves.elementCount(); e += 3)
            path_.cubicTo(curves.elementAt(e), curves.elementAt(e + 1), curves.elementAt(e + 2));
        CheckSize();
    } else {
        Record(curves, false);
    }
    // Record leaves the flag as it was, so it is cleared here for the next line or curve to go on
    // from this one.
    needsMove_ = false;
}

void PathBracket::Widen(const OutputPen& pen) {
    QPainterPathStroker stroker;
    // TranslatePen gives a one-pixel pen width 0, which is raised here to a real pixel.
    stroker.setWidth(std::max(pen.width, 1.0));
    stroker.setCapStyle(pen.cap);
    stroker.setJoinStyle(pen.join);
    stroker.setMiterLimit(pen.miterLimit);
    path_ = stroker.createStroke(Flattened(path_));
    widened_ = true;
    CheckSize();
}

// A widened path is an outline that overlaps itself; it fills by the winding rule whatever
// the fill mode, or its overlaps would show as holes.
QPainterPath PathBracket::TakeFill(Qt::FillRule fillRule) {
    QPainterPath taken = Flattened(path_);
    taken.setFillRule(widened_ ? Qt::WindingFill : fillRule);
    widened_ = false;
    path_ = QPainterPath();
    return taken;
}

QPainterPath PathBracket::TakeStroke() {
    QPainterPath taken = Flattened(path_);
    path_ = QPainterPath();
    return taken;
}

}  // namespace metafile
