// DeviceContext, bitmaps: images drawn into logical rectangles and parallelograms under a
// raster operation, through masks, blended or keyed; pattern blits with the brush, and gradient
// fills painted as images.
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/metafile/dc/device_context.h"
#include "platform/metafile/dc/pen_brush.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/saturating_cast.h"

namespace metafile {

void DeviceContext::Image(const QImage& image, const QRectF& source, const QRectF& box, RasterOp op) {
    if (op == RasterOp::Nop) return;
    if (op == RasterOp::Black || op == RasterOp::White || op == RasterOp::NotDest) {
        PatternBlit(box, op);
        return;
    }
    if (image.isNull()) return;
    Image(image, source, QPolygonF{box.topLeft(), box.topRight(), box.bottomLeft()}, op);
}

void DeviceContext::Image(const QImage& image, const QRectF& source, const QPolygonF& corners, RasterOp op) {
    if (image.isNull() || corners.size() < 3) return;
    // A source reaching past the bitmap takes what lies inside it, stretched over the whole
    // target, as the other players we compare with draw it.
    const QRectF src = source.intersected(QRectF(image.rect()));
    if (src.isEmpty()) return;
    const QPolygonF target = LogicalToOutput().map(corners);
    const QRectF covered = QPolygonF{target[0], target[1], target[2], target[1] + target[2] - target[0]}
                               .boundingRect()
                               .intersected(outputBounds_);
    if (!(covered.width() > 0) || !(covered.height() > 0)) return;  // nothing of it shows
    Spend(SaturatingCast<uint64_t>(1 + covered.width() * covered.height() / kAreaPerUnit));
    Draw().DrawImage(image, src, target, op);
}

void DeviceContext::PatternBlit(const QRectF& box, RasterOp op) {
    QPainterPath path;
    path.addPolygon(QPolygonF(box.normalized()));
    path.closeSubpath();
    const QPainterPath output = LogicalToOutput().map(path);
    Charge(output);
    switch (op) {
        case RasterOp::Black:
        case RasterOp::White:
            Draw().FillPath(output, SolidBrush(op == RasterOp::Black ? Qt::black : Qt::white),
                            RasterOp::Copy);
            break;
        case RasterOp::NotDest:
            Draw().FillPath(output, SolidBrush(Qt::white), RasterOp::NotDest);
            break;
        case RasterOp::Nop:
            break;
        default:
            FillOutput(output, state_.brush, op);
    }
}

void DeviceContext::Blit(const QImage& image, const QRectF& source, const QRectF& box, uint32_t rop) {
    if (ReadsSource(rop))
        Image(image, source, box, SourceRasterOp(rop));
    else
        PatternBlit(box, PatternRasterOp(rop));
}

namespace {

// One raster operation applied only where the mask has `want`: the source pixels of those
// places, with the others made to leave the destination as it is. Operations that read the
// destination get the value that changes nothing under them (black for XOR and OR, white for
// AND); the others are computed here and drawn over the destination with the rest transparent.
struct MaskedPart {
    QImage image;
    RasterOp op = RasterOp::Copy;
};
MaskedPart MaskPart(const QImage& source, const DibMask& mask, QPoint maskAt, QPoint sourceAt, bool want,
                    RasterOp op) {
    MaskedPart part;
    if (op == RasterOp::Nop || mask.size.isEmpty()) return part;
    const bool readsDest =
        op == RasterOp::Xor || op == RasterOp::Or || op == RasterOp::And || op == RasterOp::NotDest;
    const QRgb neutral = op == RasterOp::And ? 0xFFFFFFFF : 0xFF000000;
    part.image = QImage(source.size(), readsDest ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    part.op = readsDest ? (op == RasterOp::NotDest ? RasterOp::Xor : op) : RasterOp::Copy;
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    // The mask repeats when it is smaller than the source rectangle.
    auto wrap = [](int64_t v, int n) { return int(((v % n) + n) % n); };
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(part.image.scanLine(y));
        const int my = wrap(int64_t(y) - sourceAt.y() + maskAt.y(), mask.size.height());
        for (int x = 0; x < src.width(); ++x) {
            const int mx = wrap(int64_t(x) - sourceAt.x() + maskAt.x(), mask.size.width());
            if (mask.At(mx, my) != want) {
                out[x] = readsDest ? neutral : 0;
                continue;
            }
            switch (op) {
                case RasterOp::NotCopy:
                    out[x] = ~in[x] | 0xFF000000;
                    break;
                case RasterOp::Black:
                    out[x] = 0xFF000000;
                    break;
                case RasterOp::White:
                case RasterOp::NotDest:
                    out[x] = 0xFFFFFFFF;
                    break;
                default:
                    out[x] = in[x] | 0xFF000000;
            }
        }
    }
    return part;
}

QPoint SourceCorner(const QRectF& source) {
    return {int(source.x()), int(source.y())};
}

}  // namespace

void DeviceContext::MaskedImage(const QImage& image, const QRectF& source, const QRectF& box,
                                const DibMask& mask, QPoint maskAt, RasterOp fore, RasterOp back) {
    for (const bool set : {false, true}) {
        const MaskedPart part = MaskPart(image, mask, maskAt, SourceCorner(source), set, set ? fore : back);
        if (!part.image.isNull()) Image(part.image, source, box, part.op);
    }
}

void DeviceContext::MaskedImage(const QImage& image, const QRectF& source, const QPolygonF& corners,
                                const DibMask& mask, QPoint maskAt) {
    Image(MaskPart(image, mask, maskAt, SourceCorner(source), true, RasterOp::Copy).image, source, corners,
          RasterOp::Copy);
}

void DeviceContext::AlphaBlend(QImage image, const QRectF& source, const QRectF& box, int constantAlpha,
                               bool sourceAlpha) {
    if (!sourceAlpha) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (constantAlpha < 255) {
        QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(constantAlpha / 255.0);
        p.drawImage(0, 0, image);
        p.end();
        image = faded;
    }
    Image(image, source, box, RasterOp::Copy);
}

void DeviceContext::TransparentImage(QImage image, const QRectF& source, const QRectF& box, QRgb key) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < image.height(); ++row) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < image.width(); ++col)
            if ((p[col] & 0xFFFFFF) == (key & 0xFFFFFF)) p[col] = 0;
    }
    Image(image, source, box, RasterOp::Copy);
}

std::optional<QRect> DeviceContext::CoveredPixels(const QRectF& rect) {
    // Cut to the output before whole pixels are taken, so that no far or broken coordinate
    // becomes an integer.
    const QRectF covered = rect.intersected(outputBounds_);
    if (!(covered.width() > 0) || !(covered.height() > 0)) return std::nullopt;
    const int left = SaturatingCast<int>(std::floor(covered.left()));
    const int top = SaturatingCast<int>(std::floor(covered.top()));
    const QRect bounds(left, top, SaturatingCast<int>(std::ceil(covered.right())) - left,
                       SaturatingCast<int>(std::ceil(covered.bottom())) - top);
    Spend(1 + uint64_t(bounds.width()) * uint64_t(bounds.height()) / uint64_t(kAreaPerUnit));
    return bounds;
}

void DeviceContext::GradientRect(const QRectF& box, QColor from, QColor to, bool vertical) {
    const QRectF r = box.normalized();
    QPainterPath path;
    path.addPolygon(QPolygonF(r));
    path.closeSubpath();
    const QTransform t = LogicalToOutput();
    const std::optional<QRect> pixels = CoveredPixels(t.map(path).boundingRect());
    if (!pixels) return;
    const QRect bounds = *pixels;
    // The gradient is painted into an image of the box's output bounds, then drawn as one.
    const QPointF a = t.map(r.topLeft()) - QPointF(bounds.topLeft());
    const QPointF b = t.map(vertical ? r.bottomLeft() : r.topRight()) - QPointF(bounds.topLeft());
    QImage image(bounds.size(), QImage::Format_RGB32);
    QLinearGradient gradient(a, b);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    {
        QPainter p(&image);
        p.fillRect(image.rect(), gradient);
    }
    const QRectF target(bounds);
    Draw().DrawImage(image, QRectF(image.rect()),
                     QPolygonF{target.topLeft(), target.topRight(), target.bottomLeft()}, RasterOp::Copy);
}

void DeviceContext::GradientTriangle(const QPolygonF& triangle, const std::array<QColor, 3>& colors) {
    if (triangle.size() != 3) return;
    const QPolygonF corners = LogicalToOutput().map(triangle);
    const std::optional<QRect> pixels = CoveredPixels(corners.boundingRect());
    if (!pixels) return;
    const QRect bounds = *pixels;
    // Each pixel whose centre lies inside takes the vertex colours weighted by its barycentric
    // coordinates, so the colour varies linearly between the vertices; the rest stays clear.
    const QPointF a = corners[0], b = corners[1], d = corners[2];
    const double area = (b.x() - a.x()) * (d.y() - a.y()) - (d.x() - a.x()) * (b.y() - a.y());
    if (!(std::fabs(area) > 0)) return;
    constexpr double kEdge = 1e-9;  // a centre on an edge belongs to the triangle
    QImage image(bounds.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QPointF p(bounds.left() + x + 0.5, bounds.top() + y + 0.5);
            const double wb = ((p.x() - a.x()) * (d.y() - a.y()) - (d.x() - a.x()) * (p.y() - a.y())) / area;
            const double wd = ((b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y())) / area;
            const double wa = 1 - wb - wd;
            if (wa < -kEdge || wb < -kEdge || wd < -kEdge) {
                row[x] = 0;
                continue;
            }
            auto mix = [&](int ca, int cb, int cd) {
                return std::clamp(int(std::lround(wa * ca + wb * cb + wd * cd)), 0, 255);
            };
            row[x] = qRgb(mix(colors[0].red(), colors[1].red(), colors[2].red()),
                          mix(colors[0].green(), colors[1].green(), colors[2].green()),
                          mix(colors[0].blue(), colors[1].blue(), colors[2].blue()));
        }
    }
    const QRectF target(bounds);
    Draw().DrawImage(image, QRectF(image.rect()),
                     QPolygonF{target.topLeft(), target.topRight(), target.bottomLeft()}, RasterOp::Copy);
}

}  // namespace metafile
