#include "platform/metafile/device_context.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/failures/failures.h"
#include "platform/metafile/saturating_cast.h"
#include "platform/metafile/text_encoding.h"

namespace metafile {

// ---- Object table ----

bool ObjectTable::Put(uint32_t index, GdiObject object) {
    if (index >= kMaxObjects) return false;
    if (index >= slots_.size()) slots_.resize(size_t(index) + 1);
    slots_[index] = std::move(object);
    return true;
}

bool ObjectTable::Add(GdiObject object) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.top();
        free_.pop();
    } else {
        if (nextFresh_ >= kMaxObjects) return false;
        index = nextFresh_++;
    }
    if (index >= slots_.size()) slots_.resize(size_t(index) + 1);
    slots_[index] = std::move(object);
    return true;
}

const GdiObject* ObjectTable::Get(uint32_t index) const {
    if (index >= slots_.size() || std::holds_alternative<std::monostate>(slots_[index])) return nullptr;
    return &slots_[index];
}

void ObjectTable::Delete(uint32_t index) {
    if (!Get(index)) return;  // only an occupied slot becomes free, once
    slots_[index] = std::monostate{};
    if (index < nextFresh_) free_.push(index);
}

namespace {

OutputBrush SolidBrush(QColor color) {
    OutputBrush brush;
    brush.color = color;
    return brush;
}

}  // namespace

// ---- Raster operations ----

// A ternary raster operation's index byte (bits 16..23 of its code) is its truth table over
// the pattern P (the brush), the source S and the destination D: bit P << 2 | S << 1 | D holds
// the result for those three bits. One that reads at most two of them is one of the sixteen
// binary operations, looked up here by its table over X (the source or the pattern) and D:
// bit X << 1 | D, written below from bit 3 down.
namespace {

uint32_t Rop3Index(uint32_t rop) {
    return (rop >> 16) & 0xFF;
}

RasterOp BinaryRasterOp(uint32_t table) {
    static constexpr RasterOp kOps[16] = {
        RasterOp::Black,             // 0000: 0
        RasterOp::NotOr,             // 0001: ~(X | D)
        RasterOp::NotSourceAnd,      // 0010: ~X & D
        RasterOp::NotCopy,           // 0011: ~X
        RasterOp::SourceAndNotDest,  // 0100: X & ~D
        RasterOp::NotDest,           // 0101: ~D
        RasterOp::Xor,               // 0110: X ^ D
        RasterOp::NotAnd,            // 0111: ~(X & D)
        RasterOp::And,               // 1000: X & D
        RasterOp::NotXor,            // 1001: ~(X ^ D)
        RasterOp::Nop,               // 1010: D
        RasterOp::NotSourceOr,       // 1011: ~X | D
        RasterOp::Copy,              // 1100: X
        RasterOp::SourceOrNotDest,   // 1101: X | ~D
        RasterOp::Or,                // 1110: X | D
        RasterOp::White,             // 1111: 1
    };
    return kOps[table & 15];
}

bool ReadsPattern(uint32_t rop) {
    const uint32_t index = Rop3Index(rop);
    return (index >> 4) != (index & 0x0F);
}

}  // namespace

bool ReadsSource(uint32_t rop) {
    const uint32_t index = Rop3Index(rop);
    return ((index >> 2) & 0x33) != (index & 0x33);
}

RasterOp SourceRasterOp(uint32_t rop) {
    if (ReadsPattern(rop)) return RasterOp::Copy;
    return BinaryRasterOp(Rop3Index(rop));  // the half where P is 0: bits S << 1 | D
}

RasterOp PatternRasterOp(uint32_t rop) {
    if (ReadsSource(rop)) return RasterOp::Copy;
    const uint32_t index = Rop3Index(rop);
    return BinaryRasterOp((index & 0x03) | ((index >> 2) & 0x0C));  // the bits where S is 0
}

// ---- Construction and coordinates ----

DeviceContext::DeviceContext(MetafileCanvas& canvas, const QTransform& deviceToOutput, QSizeF pixelsPerMm,
                             const QRectF& outputBounds)
    : canvas_(canvas),
      deviceToOutput_(deviceToOutput),
      pixelsPerMm_(pixelsPerMm),
      outputBounds_(outputBounds) {}

QTransform DeviceContext::LogicalToOutput() const {
    const DcState& s = state_;
    double sx = 1, sy = 1;
    switch (s.mapMode) {
        // Fixed modes: a logical unit is a physical length; y grows upward.
        case MM_LOMETRIC:
            sx = 0.1;
            sy = -0.1;
            break;
        case MM_HIMETRIC:
            sx = 0.01;
            sy = -0.01;
            break;
        case MM_LOENGLISH:
            sx = 0.254;
            sy = -0.254;
            break;
        case MM_HIENGLISH:
            sx = 0.0254;
            sy = -0.0254;
            break;
        case MM_TWIPS:
            sx = 25.4 / 1440;
            sy = -25.4 / 1440;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            const double wx = s.windowExt.width() ? s.windowExt.width() : 1;
            const double wy = s.windowExt.height() ? s.windowExt.height() : 1;
            sx = s.viewportExt.width() / wx;
            sy = s.viewportExt.height() / wy;
            if (s.mapMode == MM_ISOTROPIC) {
                // One unit is as long both ways: the smaller scale wins, signs stay.
                const double m = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        }
        default:
            break;
    }
    if (s.mapMode >= MM_LOMETRIC && s.mapMode <= MM_TWIPS) {
        sx *= pixelsPerMm_.width();
        sy *= pixelsPerMm_.height();
    }
    const QTransform page(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                          s.viewportOrg.y() - s.windowOrg.y() * sy);
    return s.world * page * deviceToOutput_;
}

double DeviceContext::ScaleX() const {
    const QTransform t = LogicalToOutput();
    return std::hypot(t.m11(), t.m12());
}

double DeviceContext::ScaleY() const {
    const QTransform t = LogicalToOutput();
    return std::hypot(t.m21(), t.m22());
}

void DeviceContext::Spend(uint64_t units) {
    // Compared before adding, so a saturated charge cannot wrap the sum around.
    if (units > kMaxWork - work_) throw EInvalidGraphic(kMetafileNotValid);
    work_ += units;
}

void DeviceContext::Charge(const QPainterPath& output) {
    const QRectF covered = output.controlPointRect().intersected(outputBounds_);
    Spend(SaturatingCast<uint64_t>(1.0 + output.elementCount() +
                                   covered.width() * covered.height() / kAreaPerUnit));
}

// ---- State ----

void DeviceContext::Save() {
    if (saved_.size() >= kMaxSaveDepth) throw EInvalidGraphic(kMetafileNotValid);
    saved_.push_back(state_);
}

bool DeviceContext::Restore(int level) {
    // Negative counts back from the newest state; positive names a level (1 = the first save).
    int64_t keep;
    if (level < 0)
        keep = int64_t(saved_.size()) + level;
    else
        keep = int64_t(level) - 1;
    if (level == 0 || keep < 0 || keep >= int64_t(saved_.size())) return false;
    state_ = saved_[size_t(keep)];
    saved_.resize(size_t(keep));
    return true;
}

void DeviceContext::SelectObject(const GdiObject& object) {
    if (auto* pen = std::get_if<LogPen>(&object))
        state_.pen = *pen;
    else if (auto* brush = std::get_if<LogBrush>(&object))
        state_.brush = *brush;
    else if (auto* font = std::get_if<LogFont>(&object))
        state_.font = *font;
    else if (auto* region = std::get_if<Region>(&object))
        SelectClip(region->shape, RGN_COPY);
}

bool DeviceContext::SelectStock(uint32_t number) {
    auto brush = [&](OutputBrush::Kind kind, QColor c) { state_.brush = LogBrush{kind, c, 0, {}}; };
    auto pen = [&](uint32_t style, QColor c) {
        state_.pen = LogPen{};
        state_.pen.style = style;
        state_.pen.color = c;
    };
    switch (number) {
        case 0:
            brush(OutputBrush::Solid, Qt::white);
            break;
        case 1:
            brush(OutputBrush::Solid, QColor(192, 192, 192));
            break;
        case 2:
            brush(OutputBrush::Solid, QColor(128, 128, 128));
            break;
        case 3:
            brush(OutputBrush::Solid, QColor(64, 64, 64));
            break;
        case 4:
            brush(OutputBrush::Solid, Qt::black);
            break;
        case 5:
            brush(OutputBrush::Null, Qt::black);
            break;
        case 6:
            pen(0, Qt::white);
            break;
        case 7:
            pen(0, Qt::black);
            break;
        case 8:
            pen(5, Qt::black);
            break;  // PS_NULL
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
            state_.font = LogFont{};
            state_.font.height = -12;
            state_.font.face = (number == 10 || number == 11 || number == 16) ? "Courier New" : "Arial";
            break;
        case 15:
            state_.palette.reset();
            break;  // DEFAULT_PALETTE
        case 18:
            brush(OutputBrush::Solid, Qt::white);
            break;  // DC_BRUSH
        case 19:
            pen(0, Qt::black);
            break;  // DC_PEN
        default:
            return false;
    }
    return true;
}

std::span<const QRgb> DeviceContext::Palette() const {
    // The default palette: the sixteen VGA colours and four more the system defines, in the
    // order of the system palette's static entries (ten at its start, ten at its end).
    static constexpr QRgb kDefault[20] = {
        0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080,
        0xFFC0C0C0, 0xFFC0DCC0, 0xFFA6CAF0, 0xFFFFFBF0, 0xFFA0A0A4, 0xFF808080, 0xFFFF0000,
        0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    if (state_.palette) return *state_.palette;
    return kDefault;
}

// ---- Pens, brushes, modes ----

OutputPen DeviceContext::Pen() const {
    const LogPen& lp = state_.pen;
    OutputPen pen;
    const uint32_t style = lp.style & 0x0F;
    if (style == 5) {  // PS_NULL
        pen.null = true;
        return pen;
    }
    pen.color = lp.color;
    const bool geometric = (lp.style & 0x000F0000) == 0x00010000;
    double width = lp.width * std::sqrt(std::fabs(LogicalToOutput().determinant()));
    if (lp.extended && !geometric) width = 0;  // cosmetic pens are always one pixel
    // Below one and a half pixels a pen draws as one pixel, as the system's pens do; a width
    // that the transform blew up is held to a size no picture needs.
    if (!(width >= 1.5)) width = 0;
    width = std::min(width, 1e6);
    pen.width = width;
    // Caps and joins are bits of every pen's style, of plain pens as of extended ones; none
    // set means round.
    switch (lp.style & 0x0F00) {
        case 0x0100:
            pen.cap = Qt::SquareCap;
            break;
        case 0x0200:
            pen.cap = Qt::FlatCap;
            break;
        default:
            pen.cap = Qt::RoundCap;
    }
    switch (lp.style & 0xF000) {
        case 0x1000:
            pen.join = Qt::BevelJoin;
            break;
        case 0x2000:
            pen.join = Qt::MiterJoin;
            break;
        default:
            pen.join = Qt::RoundJoin;
    }
    pen.pattern = lp.pattern;
    if (lp.hatch >= 0) {
        // A hatched brush paints the stroke as it paints a fill, the solid hatch styles in
        // their colour.
        const OutputBrush b = Brush(LogBrush{OutputBrush::Hatched, lp.color, lp.hatch, {}});
        pen.color = b.color;
        if (b.kind == OutputBrush::Hatched) {
            pen.hatch = b.hatch;
            pen.hatchBackground = b.background;
        }
    }
    // A one-pixel line leaves out its end pixel, as a flat cap does.
    if (width == 0) pen.cap = Qt::FlatCap;
    pen.miterLimit = state_.miterLimit;
    // Plain pens wider than a pixel are always solid; extended geometric pens keep dashes.
    const bool dashed = width == 0 || (lp.extended && geometric);
    const double unit = width == 0 ? 1.0 : 1.0 / 3.0;  // one-pixel dashes are in pixels
    auto dashes = [&](std::initializer_list<double> d) {
        pen.style = Qt::CustomDashLine;
        for (double v : d) pen.dashes.push_back(std::max(v * unit, 0.5));
    };
    if (dashed) {
        switch (style) {
            case 1:
                dashes({18, 6});
                break;
            case 2:
                dashes({3, 3});
                break;
            case 3:
                dashes({9, 6, 3, 6});
                break;
            case 4:
                dashes({9, 3, 3, 3, 3, 3});
                break;
            case 8:
                dashes({1, 1});
                break;  // PS_ALTERNATE
            case 7:     // PS_USERSTYLE, logical units
                if (!lp.userDashes.empty()) {
                    pen.style = Qt::CustomDashLine;
                    const double scale = ScaleX() / std::max(width, 1.0);
                    for (double v : lp.userDashes) pen.dashes.push_back(std::max(v * scale, 0.5));
                    if (pen.dashes.size() % 2) pen.dashes.push_back(pen.dashes.back());
                }
                break;
            default:
                break;
        }
    }
    return pen;
}

OutputBrush DeviceContext::Brush(const LogBrush& lb) const {
    OutputBrush b;
    b.kind = lb.kind;
    b.color = lb.color;
    b.pattern = lb.pattern;
    if (lb.kind != OutputBrush::Hatched) return b;
    switch (lb.hatch) {
        // The hatch styles of the enhanced format that are no pattern but a solid colour: the
        // brush's own, the text colour or the background colour at the time of drawing. A
        // dithered one is drawn solid, as every colour is exact on our output.
        case HS_SOLIDCLR:
        case HS_DITHEREDCLR:
            b.kind = OutputBrush::Solid;
            return b;
        case HS_SOLIDTEXTCLR:
        case HS_DITHEREDTEXTCLR:
            b.kind = OutputBrush::Solid;
            b.color = state_.textColor;
            return b;
        case HS_SOLIDBKCLR:
        case HS_DITHEREDBKCLR:
            b.kind = OutputBrush::Solid;
            b.color = state_.bkColor;
            return b;
        default:
            break;
    }
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    b.hatch = lb.hatch >= 0 && lb.hatch < 6 ? kHatches[lb.hatch] : Qt::HorPattern;
    if (state_.bkMode == OPAQUE) b.background = state_.bkColor;
    return b;
}

// The sixteen binary raster operations, R2_BLACK (1) to R2_WHITE (16), of the pen P on the
// destination D; R2_COPYPEN (13) and any value out of range draw the pen as it is.
RasterOp DeviceContext::Rop2() const {
    static constexpr RasterOp kRop2[16] = {
        RasterOp::Black,             // R2_BLACK
        RasterOp::NotOr,             // R2_NOTMERGEPEN   ~(P | D)
        RasterOp::NotSourceAnd,      // R2_MASKNOTPEN    ~P & D
        RasterOp::NotCopy,           // R2_NOTCOPYPEN    ~P
        RasterOp::SourceAndNotDest,  // R2_MASKPENNOT    P & ~D
        RasterOp::NotDest,           // R2_NOT           ~D
        RasterOp::Xor,               // R2_XORPEN        P ^ D
        RasterOp::NotAnd,            // R2_NOTMASKPEN    ~(P & D)
        RasterOp::And,               // R2_MASKPEN       P & D
        RasterOp::NotXor,            // R2_NOTXORPEN     ~(P ^ D)
        RasterOp::Nop,               // R2_NOP           D
        RasterOp::NotSourceOr,       // R2_MERGENOTPEN   ~P | D
        RasterOp::Copy,              // R2_COPYPEN       P
        RasterOp::SourceOrNotDest,   // R2_MERGEPENNOT   P | ~D
        RasterOp::Or,                // R2_MERGEPEN      P | D
        RasterOp::White,             // R2_WHITE
    };
    return state_.rop2 >= 1 && state_.rop2 <= 16 ? kRop2[state_.rop2 - 1] : RasterOp::Copy;
}

Qt::FillRule DeviceContext::FillRule() const {
    return state_.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

// ---- Drawing ----

void DeviceContext::FillOutput(const QPainterPath& output, const LogBrush& brush, RasterOp op) {
    if (brush.kind == OutputBrush::Null || op == RasterOp::Nop) return;
    Charge(output);
    Draw().FillPath(output, Brush(brush), op);
}

void DeviceContext::StrokeOutput(const QPainterPath& output) {
    const OutputPen pen = Pen();
    if (pen.null || Rop2() == RasterOp::Nop) return;
    Charge(output);
    Draw().StrokePath(output, pen, Rop2());
}

void DeviceContext::CheckPathSize() const {
    if (size_t(path_.elementCount()) > kMaxPathElements) throw EInvalidGraphic(kMetafileNotValid);
}

void DeviceContext::AppendToPath(const QPainterPath& output, bool closed) {
    path_.addPath(output);
    if (closed) pathNeedsMove_ = true;
    CheckPathSize();
}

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

void DeviceContext::Rectangle(const QRectF& box) {
    QPainterPath path;
    path.addPolygon(QPolygonF(box.normalized()));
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

void DeviceContext::GradientRect(const QRectF& box, QColor from, QColor to, bool vertical) {
    const QRectF r = box.normalized();
    QPainterPath path;
    path.addPolygon(QPolygonF(r));
    path.closeSubpath();
    const QTransform t = LogicalToOutput();
    const QPainterPath output = t.map(path);
    // Cut to the output before whole pixels are taken, so that no far or broken coordinate
    // becomes an integer.
    const QRectF covered = output.boundingRect().intersected(outputBounds_);
    if (!(covered.width() > 0) || !(covered.height() > 0)) return;
    const int left = SaturatingCast<int>(std::floor(covered.left()));
    const int top = SaturatingCast<int>(std::floor(covered.top()));
    const QRect bounds(left, top, SaturatingCast<int>(std::ceil(covered.right())) - left,
                       SaturatingCast<int>(std::ceil(covered.bottom())) - top);
    Spend(1 + uint64_t(bounds.width()) * uint64_t(bounds.height()) / uint64_t(kAreaPerUnit));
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
    const QRectF covered = corners.boundingRect().intersected(outputBounds_);
    if (!(covered.width() > 0) || !(covered.height() > 0)) return;
    const int left = SaturatingCast<int>(std::floor(covered.left()));
    const int top = SaturatingCast<int>(std::floor(covered.top()));
    const QRect bounds(left, top, SaturatingCast<int>(std::ceil(covered.right())) - left,
                       SaturatingCast<int>(std::ceil(covered.bottom())) - top);
    Spend(1 + uint64_t(bounds.width()) * uint64_t(bounds.height()) / uint64_t(kAreaPerUnit));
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

// ---- Paths ----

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
    path_.setFillRule(widened_ ? Qt::WindingFill : FillRule());
    widened_ = false;
}

void DeviceContext::FillPath() {
    UsePathFillRule();
    FillOutput(path_, state_.brush, Rop2());
    path_ = QPainterPath();
}

void DeviceContext::StrokePath() {
    StrokeOutput(path_);
    path_ = QPainterPath();
}

void DeviceContext::StrokeAndFillPath() {
    UsePathFillRule();
    FillOutput(path_, state_.brush, Rop2());
    StrokeOutput(path_);
    path_ = QPainterPath();
}

void DeviceContext::SelectClipPath(int mode) {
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
    path_ = stroker.createStroke(path_);
    widened_ = true;
    CheckPathSize();
}

// ---- Clipping ----

void DeviceContext::SetClipShape(std::optional<QPainterPath> clip) {
    state_.clip = std::move(clip);
    state_.clipShift = QPointF();
    state_.clipGeneration = state_.clip ? ++clipGenerations_ : 0;
}

std::optional<QPainterPath> DeviceContext::Clip() const {
    if (!state_.clip || state_.clipShift.isNull()) return state_.clip;
    return state_.clip->translated(state_.clipShift);
}

// The canvas rasterises a clip whenever it is handed one, so it is handed over only when a
// drawing needs it and the canvas holds another: restoring a saved state or moving the clip
// back and forth without drawing costs nothing on the canvas.
MetafileCanvas& DeviceContext::Draw() {
    if (state_.clipGeneration != canvasClip_) {
        // Setting a clip costs about as much per element as kAreaPerUnit painted pixels.
        const uint64_t elements = state_.clip ? uint64_t(state_.clip->elementCount()) : 0;
        Spend(1 + elements * uint64_t(kAreaPerUnit));
        state_.clip = Clip();
        state_.clipShift = QPointF();
        canvas_.SetClip(state_.clip);
        canvasClip_ = state_.clipGeneration;
    }
    return canvas_;
}

void DeviceContext::CombineClip(const QPainterPath& rawShape, int mode) {
    // Boolean operations cost in proportion to both shapes; a shape past the limit is refused
    // before any of that work.
    if (rawShape.elementCount() > kMaxClipElements) throw EInvalidGraphic(kMetafileNotValid);
    Spend(uint64_t(rawShape.elementCount()) + uint64_t(state_.clip ? state_.clip->elementCount() : 0));
    // Boolean operations want a closed, simple fill; the winding rule keeps overlaps inside.
    QPainterPath shape = rawShape.simplified();
    QPainterPath current;
    if (state_.clip) {
        current = *Clip();
    } else {
        current.addRect(outputBounds_);
    }
    switch (mode) {
        case RGN_AND:
            current = current.intersected(shape);
            break;
        case RGN_OR:
            current = current.united(shape);
            break;
        case RGN_XOR:
            current = current.united(shape).subtracted(current.intersected(shape));
            break;
        case RGN_DIFF:
            current = current.subtracted(shape);
            break;
        case RGN_COPY:
            current = shape;
            break;
        default:
            return;
    }
    if (current.elementCount() > kMaxClipElements) throw EInvalidGraphic(kMetafileNotValid);
    SetClipShape(std::move(current));
}

void DeviceContext::IntersectClip(const QRectF& logical) {
    QPainterPath p;
    p.addPolygon(QPolygonF(logical.normalized()));
    p.closeSubpath();
    CombineClip(LogicalToOutput().map(p), RGN_AND);
}

void DeviceContext::ExcludeClip(const QRectF& logical) {
    QPainterPath p;
    p.addPolygon(QPolygonF(logical.normalized()));
    p.closeSubpath();
    CombineClip(LogicalToOutput().map(p), RGN_DIFF);
}

void DeviceContext::SelectClip(const std::optional<QPainterPath>& shape, int mode) {
    if (!shape) {
        if (mode == RGN_COPY) SetClipShape(std::nullopt);
        return;
    }
    CombineClip(*shape, mode);
}

void DeviceContext::OffsetClip(QPointF logicalOffset) {
    if (!state_.clip) return;
    const QTransform t = LogicalToOutput();
    // Only noted: records that move the clip back and forth cost nothing until a drawing
    // needs it where it ends.
    state_.clipShift += t.map(logicalOffset) - t.map(QPointF(0, 0));
    state_.clipGeneration = ++clipGenerations_;
}

// ---- Text ----

void DeviceContext::Text(QPointF reference, const QString& text, const std::vector<double>& advances,
                         unsigned options, const std::optional<QRectF>& rect) {
    const QTransform t = LogicalToOutput();
    if (rect && (options & ETO_OPAQUE)) {
        QPainterPath box;
        box.addPolygon(QPolygonF(rect->normalized()));
        box.closeSubpath();
        const QPainterPath output = t.map(box);
        Charge(output);
        Draw().FillPath(output, SolidBrush(state_.bkColor), RasterOp::Copy);
    }
    if (text.isEmpty()) return;
    const LogFont& lf = state_.font;
    const bool updateCp = state_.textAlign & TA_UPDATECP;
    if (updateCp) reference = state_.current;

    TextRun run;
    run.text = IsSymbolFont(lf.face) ? SymbolFontToUnicode(text) : text;
    run.origin = t.map(reference);
    run.color = state_.textColor;
    if (state_.bkMode == OPAQUE) run.background = state_.bkColor;
    run.align = state_.textAlign & ~unsigned(TA_UPDATECP | TA_RTLREADING);
    run.rightToLeft = (state_.textAlign & TA_RTLREADING) || (options & ETO_RTLREADING);
    run.font.family = lf.face;
    run.font.height = std::fabs(double(lf.height)) * ScaleY();
    run.font.cellHeight = lf.height > 0;
    if (lf.height == 0) run.font.height = 12 * ScaleY();  // the default size
    run.font.width = std::fabs(double(lf.width)) * ScaleX();
    run.font.weight = lf.weight;
    run.font.italic = lf.italic;
    run.font.underline = lf.underline;
    run.font.strikeOut = lf.strikeOut;

    // The escapement turns the baseline counter-clockwise as seen; with a mirroring mapping
    // the logical direction is mirrored back so that text never reads upside down.
    const double e = lf.escapement / 10.0 * std::numbers::pi / 180;
    const bool mirrored = t.determinant() < 0;
    const QPointF dir(std::cos(e), mirrored ? std::sin(e) : -std::sin(e));
    const QPointF outDir = t.map(dir) - t.map(QPointF(0, 0));
    run.angle = std::atan2(-outDir.y(), outDir.x()) * 180 / std::numbers::pi;
    const double along = std::hypot(outDir.x(), outDir.y());
    double total = 0, reach = 0;
    for (double a : advances) {
        run.advances.push_back(a * along);
        total += a;
        reach += std::fabs(a * along);
    }
    if (updateCp && !advances.empty()) state_.current = reference + dir * total;

    // A large font on a long text costs more than any budget: the charge saturates.
    const double chars = double(text.size());
    Spend(SaturatingCast<uint64_t>(1 + chars + run.font.height * run.font.height * chars / kAreaPerUnit));
    // Text engines keep positions in 32-bit fixed point; a run placed or spaced that far off
    // the output cannot show and is left out before any position becomes an integer.
    if (!(std::fabs(run.origin.x()) <= kMaxTextReach && std::fabs(run.origin.y()) <= kMaxTextReach &&
          reach <= kMaxTextReach && std::isfinite(run.angle)))
        return;
    if (rect && (options & ETO_CLIPPED)) {
        const std::optional<QPainterPath> saved = state_.clip;
        const QPointF savedShift = state_.clipShift;
        const uint64_t savedGeneration = state_.clipGeneration;
        QPainterPath box;
        box.addPolygon(QPolygonF(rect->normalized()));
        box.closeSubpath();
        CombineClip(t.map(box), RGN_AND);
        Draw().DrawText(run);
        state_.clip = saved;
        state_.clipShift = savedShift;
        state_.clipGeneration = savedGeneration;
        return;
    }
    Draw().DrawText(run);
}

// ---- Bitmaps ----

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

std::vector<QRgb> ReadPaletteEntries(ByteReader& r, uint32_t count) {
    if (count > r.Remaining() / 4) throw EReadError();
    std::vector<QRgb> colors(count);
    for (QRgb& each : colors) {
        const uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
        r.U8();
        each = qRgb(red, green, blue);
    }
    return colors;
}

}  // namespace metafile
