// DeviceContext, arcs: arcs, chords, pies and angle arcs, on the system player's pixels where the
// mapping allows (ellipse_arc.h), as curves otherwise and inside a path.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/metafile/dc/device_context.h"
#include "platform/metafile/dc/ellipse_arc.h"

namespace metafile {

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
    const bool clockwise = ArcsClockwiseOnOutput();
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

// Outside a path, on a mapping that only scales and moves, an arc is the polyline through the
// ellipse's pixels between the two radials (ArcPixels); a chord closes it, a pie closes it through
// the centre, and both fill the polygon inside first. The pen's dashes start at the arc's start,
// or at the current position for ArcTo. False when the arc is left to the curves below.
bool DeviceContext::DrawArcPixels(const QRectF& box, QPointF start, QPointF end, ArcKind kind) {
    const QTransform t = LogicalToOutput();
    if (t.type() > QTransform::TxScale) return false;
    constexpr double kReach = 1 << 24;
    std::array<QPoint, 5> p;  // box corners, start, end, current position on the output
    const std::array<QPointF, 5> logical{box.topLeft(), box.bottomRight(), start, end, state_.current};
    for (size_t i = 0; i < p.size(); ++i) {
        const QPointF at = t.map(logical[i]);
        if (!(std::fabs(at.x()) < kReach && std::fabs(at.y()) < kReach)) return false;
        p[i] = QPoint(int(std::floor(at.x() + 0.5)), int(std::floor(at.y() + 0.5)));
    }
    // The box's right and bottom edges, as the corners land on the output, are one past its last
    // pixels; in the compatible graphics mode the box loses its last column and row besides.
    const int shrink = state_.modes.Compatible() ? 1 : 0;
    const int left = std::min(p[0].x(), p[1].x()), top = std::min(p[0].y(), p[1].y());
    const bool flipX = t.m11() < 0, flipY = t.m22() < 0;
    const QRect device(left + (flipX ? shrink : 0), top + (flipY ? shrink : 0),
                       std::max(p[0].x(), p[1].x()) - left - shrink,
                       std::max(p[0].y(), p[1].y()) - top - shrink);
    const int w = device.width(), h = device.height();
    if (w <= 0 || h <= 0) return kind != ArcKind::ArcTo;  // nothing drawn
    if (w > kMaxArcBoxSide || h > kMaxArcBoxSide) return false;
    // Listing and drawing the pixels costs as a round box's outline does.
    Spend(32 * (uint64_t(w) + uint64_t(h)));
    const QPoint centre(device.left() + w / 2, device.top() + h / 2);
    std::vector<QPoint> points = ArcPixels(device, p[2] - centre, p[3] - centre, ArcsClockwiseOnOutput());
    if (kind == ArcKind::ArcTo) {
        points.insert(points.begin(), p[4]);
        // The current position moves to where the end radial meets the ellipse, in logical units.
        const QRectF b = box.normalized();
        const double angle =
            std::atan2((end.y() - b.center().y()) / b.height(), (end.x() - b.center().x()) / b.width());
        state_.current = QPointF(std::floor(b.center().x() + std::cos(angle) * b.width() / 2 + 0.5),
                                 std::floor(b.center().y() + std::sin(angle) * b.height() / 2 + 0.5));
    }
    if (kind == ArcKind::Pie) points.push_back(centre);
    if (points.size() < 2) return true;
    QPainterPath outline(points.front());
    for (size_t i = 1; i < points.size(); ++i) outline.lineTo(points[i]);
    const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
    if (closed) {
        outline.closeSubpath();
        outline.setFillRule(Qt::WindingFill);
        FillOutput(outline, state_.brush, Rop2());
    }
    StrokeOutput(outline);
    return true;
}

void DeviceContext::Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind) {
    if (!path_.IsOpen() && DrawArcPixels(box, start, end, kind)) return;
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

// The player draws an angle arc as an ArcTo between the points at the two angles on the circle
// (each rounded to whole units), in the direction of the sweep. A sweep of a whole turn or more
// is the whole circle; one of nothing is the line to the start.
void DeviceContext::AngleArc(QPointF centre, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg)) return;
    const auto at = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return QPointF(std::floor(centre.x() + std::cos(a) * radius + 0.5),
                       std::floor(centre.y() - std::sin(a) * radius + 0.5));
    };
    const QPointF from = at(startDeg);
    if (sweepDeg == 0) {
        LineTo(from);
        return;
    }
    const QPointF to = std::fabs(sweepDeg) >= 360 ? from : at(startDeg + sweepDeg);
    const bool clockwise = state_.modes.ClockwiseArcs();
    state_.modes.SetArcDirection(sweepDeg < 0);
    Arc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from, to, ArcKind::ArcTo);
    state_.modes.SetArcDirection(clockwise);
}

}  // namespace metafile
