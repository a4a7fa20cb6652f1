// DeviceContext, drawing: lines, curves and shapes in logical coordinates, drawn with the
// selected pen and brush or recorded into the open path; pixels; regions filled and framed.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/metafile/dc/bezier_flattening.h"
#include "platform/metafile/dc/box_outline.h"
#include "platform/metafile/dc/device_context.h"

namespace metafile {

// One shape in logical coordinates: recorded into the open path, or filled (when closed) with
// the brush and outlined with the pen.
void DeviceContext::Emit(const QPainterPath& logical, bool closed) {
    QPainterPath output = LogicalToOutput().map(logical);
    output.setFillRule(FillRule());
    if (path_.IsOpen()) {
        path_.Record(output, closed);
        return;
    }
    if (closed) FillOutput(output, state_.brush, Rop2());
    StrokeOutput(output);
}

void DeviceContext::MoveTo(QPointF p) {
    state_.current = p;
    path_.MoveTo();
}

void DeviceContext::LineTo(QPointF p) {
    Polyline(QPolygonF{p}, true);
}

void DeviceContext::Polyline(const QPolygonF& points, bool to) {
    if (points.isEmpty()) return;
    const QTransform t = LogicalToOutput();
    if (path_.IsOpen()) {
        QPolygonF output;
        output.reserve(points.size() + 1);
        if (to) output << t.map(state_.current);
        for (const QPointF& p : points) output << t.map(p);
        path_.RecordLines(output, to);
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
    if (!path_.IsOpen()) {
        // The player strokes the curves' polyline, flattened in whole logical units; a curve
        // with a point beyond the flattening's range is not drawn.
        const qsizetype first = to ? 0 : 1;
        const qsizetype curves = points.size() > first ? (points.size() - first) / 3 : 0;
        if (curves == 0) return;
        const qsizetype used = first + 3 * curves;
        QPolygon control;
        bool drawable = true;
        const auto add = [&](QPointF p) {
            const std::optional<QPoint> whole = WholePoint(p);
            drawable = drawable && whole;
            if (drawable) control << *whole;
        };
        add(to ? state_.current : points[0]);
        for (qsizetype i = first; i < used; ++i) add(points[i]);
        if (to) state_.current = points[used - 1];
        if (!drawable) return;
        const std::vector<QPoint> flat = FlattenBeziers({control.constData(), size_t(control.size())});
        if (flat.size() < 2) return;
        QPainterPath path(flat.front());
        for (size_t i = 1; i < flat.size(); ++i) path.lineTo(flat[i]);
        StrokeOutput(LogicalToOutput().map(path));
        return;
    }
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
    path_.RecordCurves(LogicalToOutput().map(path), to);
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

std::optional<QRect> DeviceContext::OutputBox(const QRectF& box) const {
    const QTransform t = LogicalToOutput();
    if (t.type() > QTransform::TxScale) return std::nullopt;
    const QRectF mapped = t.mapRect(box.normalized());
    const auto pixel = [](double v) { return std::floor(v + 0.5); };
    const double l = pixel(mapped.left()), top = pixel(mapped.top()), r = pixel(mapped.right()),
                 bottom = pixel(mapped.bottom());
    constexpr double kReach = 1 << 24;
    if (!(std::fabs(l) < kReach && std::fabs(r) < kReach && std::fabs(top) < kReach &&
          std::fabs(bottom) < kReach))
        return std::nullopt;
    const int shrink = state_.modes.Compatible() ? 1 : 0;
    const int sx = t.m11() < 0 ? shrink : 0, sy = t.m22() < 0 ? shrink : 0;
    return QRect(QPoint(int(l) + sx, int(top) + sy), QPoint(int(r) - shrink + sx, int(bottom) - shrink + sy));
}

void DeviceContext::EmitBox(const QPainterPath& fill, const QPainterPath& outline) {
    FillOutput(fill, state_.brush, Rop2());
    StrokeOutput(outline);
}

// The outline runs from the box's first corner, (left, top) as given, to (right, top), (right,
// bottom) and (left, bottom), so a pen's dashes start there whichever way the box is turned.
// In the compatible graphics mode (a Windows metafile's) the box loses its last column and row
// and runs from its top-left corner clockwise, whichever corner is given first.
void DeviceContext::Rectangle(const QRectF& box) {
    const std::optional<QRect> out = path_.IsOpen() ? std::nullopt : OutputBox(box);
    QPainterPath path;
    if (!out || !state_.modes.Compatible()) {
        path.addPolygon(QPolygonF(box));
        path.closeSubpath();
        Emit(path, true);
        return;
    }
    path.addPolygon(
        QPolygonF(QRectF(out->left(), out->top(), out->right() - out->left(), out->bottom() - out->top())));
    path.closeSubpath();
    EmitBox(path, path);
}

// Round boxes and ellipses cover their box less its last column and row (less two of each in the
// compatible graphics mode), outline and fill alike. A one-pixel outline takes the pixels the
// system draws (RoundBoxRing), and the fill reaches them; a wider outline is stroked.
void DeviceContext::RoundBox(const QRectF& box, std::optional<QSizeF> corner) {
    const auto shape = [&](const QRectF& b) {
        QPainterPath path;
        if (corner)
            path.addRoundedRect(b, std::fabs(corner->width()) / 2, std::fabs(corner->height()) / 2);
        else
            path.addEllipse(b);
        return path;
    };
    const std::optional<QRect> out = path_.IsOpen() ? std::nullopt : OutputBox(box);
    // The box's edges on the output: its right and bottom are the system's, one past the fill.
    const int w = out ? out->right() - out->left() : 0, h = out ? out->bottom() - out->top() : 0;
    if (w < 2 || h < 2) {
        Emit(shape(box.normalized()), true);
        return;
    }
    if (corner) {
        // The corner's size on the output, no larger than the box.
        corner = QSizeF(std::min(std::fabs(corner->width()) * ScaleX(), double(w)),
                        std::min(std::fabs(corner->height()) * ScaleY(), double(h)));
    }
    QPainterPath fill = shape(QRectF(out->left(), out->top(), w, h));
    QPainterPath outline = shape(QRectF(out->left(), out->top(), w - 1, h - 1));
    if (w <= kMaxRingSide && h <= kMaxRingSide) {
        const QRect ringBox(out->left(), out->top(), w, h);  // its last pixels at right - 1, bottom - 1
        const QSize size =
            corner ? QSize(int(std::floor(corner->width() + 0.5)), int(std::floor(corner->height() + 0.5)))
                   : ringBox.size();
        // Listing, ordering and drawing the outline's pixels one by one costs about as much as
        // painting 2000 pixels' worth of area for each pixel along the box's sides.
        Spend(32 * (uint64_t(w) + uint64_t(h)));
        const QPolygon ring = RoundBoxRing(ringBox, size);
        // The inside is every pixel of each row from the outline's first to its last.
        if (std::optional<QPainterPath> spans = RowSpans(ring, ringBox)) fill = *spans;
        if (Pen().width == 0) {
            outline = QPainterPath();
            outline.addPolygon(QPolygonF(ring));
            outline.closeSubpath();
        }
    }
    fill.setFillRule(FillRule());
    EmitBox(fill, outline);
}

void DeviceContext::RoundRect(const QRectF& box, QSizeF corner) {
    RoundBox(box, corner);
}

void DeviceContext::Ellipse(const QRectF& box) {
    RoundBox(box, std::nullopt);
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
