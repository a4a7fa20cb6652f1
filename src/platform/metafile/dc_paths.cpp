// DeviceContext, paths: the bracket that records shapes instead of drawing them, in output
// pixels, and what is done with the path once it is closed.
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/metafile/bezier_flattening.h"
#include "platform/metafile/device_context.h"

namespace metafile {

namespace {

// The path with each curve turned into the polyline the player puts in its place: flattened in
// whole pixels, from its points rounded to them. A curve too far out to flatten stays a curve.
QPainterPath Flattened(const QPainterPath& path) {
    QPainterPath flat;
    flat.setFillRule(path.fillRule());
    const auto whole = [](QPointF p) {
        return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
    };
    const auto near = [](QPointF p) {
        return std::fabs(p.x()) < kMaxBezierCoordinate && std::fabs(p.y()) < kMaxBezierCoordinate;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flat.moveTo(e);
        } else if (e.isLineTo()) {
            flat.lineTo(e);
        } else {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            const QPointF start = flat.currentPosition();
            i += 2;
            if (!near(start) || !near(c1) || !near(c2) || !near(end)) {
                flat.cubicTo(c1, c2, end);
                continue;
            }
            const std::array<QPoint, 4> curve{whole(start), whole(c1), whole(c2), whole(end)};
            const std::vector<QPoint> points = FlattenBeziers(curve);
            for (size_t k = 1; k < points.size(); ++k) flat.lineTo(points[k]);
        }
    }
    return flat;
}

}  // namespace

void DeviceContext::CheckPathSize() const {
    if (size_t(path_.elementCount()) > kMaxPathElements) throw EInvalidGraphic(kMetafileNotValid);
}

void DeviceContext::AppendToPath(const QPainterPath& output, bool closed) {
    path_.addPath(output);
    if (closed) pathNeedsMove_ = true;
    CheckPathSize();
}

void DeviceContext::BeginPath() {
    inPath_ = true;
    widened_ = false;
    path_ = QPainterPath();
    pathNeedsMove_ = true;
}

void DeviceContext::EndPath() {
    inPath_ = false;
}

void DeviceContext::AbortPath() {
    inPath_ = false;
    path_ = QPainterPath();
}

void DeviceContext::CloseFigure() {
    if (inPath_ && path_.elementCount() > 0) {
        path_.closeSubpath();
        pathNeedsMove_ = true;
    }
}

// A widened path is an outline that overlaps itself; it fills by the winding rule whatever
// the fill mode, or its overlaps would show as holes.
void DeviceContext::UsePathFillRule() {
    path_ = Flattened(path_);
    path_.setFillRule(widened_ ? Qt::WindingFill : FillRule());
    widened_ = false;
}

// Filling, stroking and clipping take a path whose bracket is closed: while it is open the
// system's player refuses them and the path stays as it is, to be ended and used later.
void DeviceContext::FillPath() {
    if (inPath_) return;
    UsePathFillRule();
    FillOutput(path_, state_.brush, Rop2());
    path_ = QPainterPath();
}

void DeviceContext::StrokePath() {
    if (inPath_) return;
    StrokeOutput(Flattened(path_));
    path_ = QPainterPath();
}

void DeviceContext::StrokeAndFillPath() {
    if (inPath_) return;
    UsePathFillRule();
    FillOutput(path_, state_.brush, Rop2());
    StrokeOutput(path_);
    path_ = QPainterPath();
}

void DeviceContext::SelectClipPath(int mode) {
    if (inPath_) return;
    UsePathFillRule();
    CombineClip(path_, mode);
    path_ = QPainterPath();
}

void DeviceContext::WidenPath() {
    const OutputPen pen = Pen();
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(pen.width, 1.0));
    stroker.setCapStyle(pen.cap);
    stroker.setJoinStyle(pen.join);
    stroker.setMiterLimit(pen.miterLimit);
    path_ = stroker.createStroke(Flattened(path_));
    widened_ = true;
    CheckPathSize();
}

}  // namespace metafile
