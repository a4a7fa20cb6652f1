// DeviceContext, drawing: lines, curves and shapes in logical coordinates, drawn with the
// selected pen and brush or recorded into the open path; pixels; regions filled and framed.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/metafile/device_context.h"

namespace metafile {

// One shape in logical coordinates: recorded into the open path, or filled (when closed) with
// the brush and outlined with the pen.
void DeviceContext::Emit(const QPainterPath& logical, bool closed) {
    QPainterPath output = LogicalToOutput().map(logical);
    output.setFillRule(FillRule());
    if (inPath_) {
        AppendToPath(output, closed);
        return;
    }
    if (closed) FillOutput(output, state_.brush, Rop2());
    StrokeOutput(output);
}

void DeviceContext::MoveTo(QPointF p) {
    state_.current = p;
    if (inPath_) pathNeedsMove_ = true;
}

void DeviceContext::LineTo(QPointF p) {
    Polyline(QPolygonF{p}, true);
}

void DeviceContext::Polyline(const QPolygonF& points, bool to) {
    if (points.isEmpty()) return;
    const QTransform t = LogicalToOutput();
    if (inPath_) {
        int i = 0;
        if (to) {
            if (pathNeedsMove_ || path_.elementCount() == 0) path_.moveTo(t.map(state_.current));
        } else {
            path_.moveTo(t.map(points[0]));
            i = 1;
        }
        for (; i < points.size(); ++i) path_.lineTo(t.map(points[i]));
        pathNeedsMove_ = false;
        CheckPathSize();
    } else {
        QPainterPath path;
        if (to) {
            path.moveTo(state_.current);
            for (const QPointF& p : points) path.lineTo(p);
        } else {
            path.addPolygon(points);
        }
        if (path.elementCount() >= 2) StrokeOutput(t.map(path));
    }
    if (to) state_.current = points.back();
}

void DeviceContext::PolyBezier(const QPolygonF& points, bool to) {
    QPainterPath path;
    int i = 0;
    if (to) {
        path.moveTo(state_.current);
    } else {
        if (points.isEmpty()) return;
        path.moveTo(points[0]);
        i = 1;
    }
    for (; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (to && i > 0) state_.current = points[i - 1];
    if (inPath_) {
        QPainterPath output = LogicalToOutput().map(path);
        if (to && !pathNeedsMove_ && path_.elementCount() > 0) {
            // Continue the open figure instead of starting a new one.
            for (int e = 1; e < output.elementCount(); e += 3)
                path_.cubicTo(output.elementAt(e), output.elementAt(e + 1), output.elementAt(e + 2));
            CheckPathSize();
        } else {
            AppendToPath(output, false);
        }
        pathNeedsMove_ = false;
        return;
    }
    StrokeOutput(LogicalToOutput().map(path));
}

void DeviceContext::Polygons(const std::vector<QPolygonF>& polygons) {
    QPainterPath path;
    for (const QPolygonF& poly : polygons) {
        if (poly.size() < 2) continue;
        path.addPolygon(poly);
        path.closeSubpath();
    }
    if (!path.isEmpty()) Emit(path, true);
}

void DeviceContext::Polylines(const std::vector<QPolygonF>& polylines) {
    QPainterPath path;
    for (const QPolygonF& poly : polylines) {
        if (poly.size() >= 2) path.addPolygon(poly);
    }
    if (!path.isEmpty()) Emit(path, false);
}

// The outline runs from the box's first corner, (left, top) as given, to (right, top), (right,
// bottom) and (left, bottom), so a pen's dashes start there whichever way the box is turned.
void DeviceContext::Rectangle(const QRectF& box) {
    QPainterPath path;
    path.addPolygon(QPolygonF(box));
    path.closeSubpath();
    Emit(path, true);
}

void DeviceContext::RoundRect(const QRectF& box, QSizeF corner) {
    QPainterPath path;
    path.addRoundedRect(box.normalized(), std::fabs(corner.width()) / 2, std::fabs(corner.height()) / 2);
    Emit(path, true);
}

void DeviceContext::Ellipse(const QRectF& box) {
    QPainterPath path;
    path.addEllipse(box.normalized());
    Emit(path, true);
}

QPainterPath DeviceContext::ArcPath(const QRectF& rawBox, QPointF start, QPointF end, ArcKind kind) const {
    const QRectF box = rawBox.normalized();
    const QPointF c = box.center();
    const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
    // The radials from the centre through the two points cut the ellipse at these parametric
    // angles (degrees, counter-clockwise as seen with y downward).
    auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / std::numbers::pi;
    };
    const double a0 = angle(start), a1 = angle(end);
    // Arcs run counter-clockwise on the output unless the clockwise direction is set; a
    // mapping that mirrors the picture mirrors the logical direction too.
    bool clockwise = state_.clockwiseArcs;
    if (LogicalToOutput().determinant() < 0) clockwise = !clockwise;
    double sweep = a1 - a0;
    if (!clockwise) {
        while (sweep <= 0) sweep += 360;
    } else {
        while (sweep >= 0) sweep -= 360;
    }
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (kind == ArcKind::Chord) path.closeSubpath();
    }
    return path;
}

void DeviceContext::Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind) {
    QPainterPath path = ArcPath(box, start, end, kind);
    if (kind == ArcKind::ArcTo) {
        // A line from the current position to the arc's start, then the arc.
        // A box without area has no arc (Qt makes no path of it): the line then ends where
        // the ellipse collapses, its centre.
        QPainterPath joined;
        joined.moveTo(state_.current);
        if (path.elementCount() > 0) {
            joined.lineTo(path.elementAt(0));
            joined.connectPath(path);
        } else {
            joined.lineTo(box.normalized().center());
        }
        state_.current = joined.currentPosition();
        path = joined;
    }
    Emit(path, kind == ArcKind::Chord || kind == ArcKind::Pie);
}

void DeviceContext::AngleArc(QPointF centre, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg)) return;
    sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.moveTo(state_.current);
    path.arcTo(box, startDeg, sweepDeg);
    state_.current = path.currentPosition();
    Emit(path, false);
}

void DeviceContext::SetPixel(QPointF p, QColor color) {
    Spend(1);
    // A pixel off the output changes nothing; it is not handed on (the canvas takes whole pixels).
    const QPointF at = LogicalToOutput().map(p);
    if (!(at.x() >= outputBounds_.left() && at.x() < outputBounds_.right() && at.y() >= outputBounds_.top() &&
          at.y() < outputBounds_.bottom()))
        return;
    Draw().SetPixel(at, color);
}

void DeviceContext::FillOutputShape(const QPainterPath& shape, const LogBrush& brush, RasterOp op) {
    FillOutput(shape, brush, op);
}

void DeviceContext::FrameOutputShape(const QPainterPath& shape, const LogBrush& brush, QSizeF stroke) {
    // A region's rectangle is five path elements. Splitting the shape into polygons and
    // subtracting grow with about the square of the rectangles, so that is charged before the
    // work, and a region too large for that is left unframed.
    const uint64_t rects = uint64_t(shape.elementCount()) / 5;
    if (rects > uint64_t(kMaxFrameRegionRects)) {
        Spend(uint64_t(shape.elementCount()));
        return;
    }
    Spend(1 + rects * rects);
    // The frame is the band between the shape and the shape shrunk by the stroke size.
    const double w = std::max(1.0, std::fabs(stroke.width()) * ScaleX());
    const double h = std::max(1.0, std::fabs(stroke.height()) * ScaleY());
    QPainterPath inner;
    for (const QPolygonF& poly : shape.toFillPolygons()) {
        const QRectF r = poly.boundingRect().adjusted(w, h, -w, -h);
        if (r.isValid()) inner.addRect(r);
    }
    FillOutput(shape.subtracted(inner), brush, RasterOp::Copy);
}

}  // namespace metafile
