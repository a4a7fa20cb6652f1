/*
 * Keeps the drawing state, its stack of saved copies and the budget of work, and paints output
 * shapes with the selected pen and brush. Fills and strokes take one path here: a brush, pen or
 * operation that paints nothing returns at once, then the cost is charged, the points are snapped
 * to whole pixels, and Draw() yields the canvas with the current clip. Pen, brush and scales are
 * worked out from the state at each call, so a change of mapping or colour takes effect with the
 * next drawing.
 */
#include "platform/metafile/dc/device_context.h"

#include <algorithm>
#include <cmath>

#include "platform/failures/failures.h"
#include "platform/metafile/dc/pen_brush.h"
#include "platform/metafile/saturating_cast.h"

namespace metafile {

// ---- Construction and coordinates ----

DeviceContext::DeviceContext(MetafileCanvas& canvas, const QTransform& deviceToOutput, QSizeF pixelsPerMm,
                             const QRectF& outputBounds)
    : canvas_(canvas),
      deviceToOutput_(deviceToOutput),
      pixelsPerMm_(pixelsPerMm),
      outputBounds_(outputBounds) {}

QTransform DeviceContext::LogicalToOutput() const {
    return state_.mapping.LogicalToOutput(deviceToOutput_, pixelsPerMm_);
}

// The length of the logical unit vector after the mapping's linear part, so a rotation leaves the
// scale unchanged and a mirroring never makes it negative.
double DeviceContext::ScaleX() const {
    const QTransform t = LogicalToOutput();
    return std::hypot(t.m11(), t.m12());
}

double DeviceContext::ScaleY() const {
    const QTransform t = LogicalToOutput();
    return std::hypot(t.m21(), t.m22());
}

// ---- The work budget ----

void DeviceContext::Spend(uint64_t units) {
    // Compared before adding, so a saturated charge cannot wrap the sum around.
    if (units > kMaxWork - work_) throw EInvalidGraphic(kMetafileNotValid);
    // work_ never passes kMaxWork, which keeps the subtraction above from wrapping.
    work_ += units;
}

void DeviceContext::ChargeImage(QSize size) {
    Spend(uint64_t(size.width()) * uint64_t(size.height()) / kDecodedPixelsPerUnit);
}

// The control points' box encloses every curve without flattening it, and cutting it to the output
// means a shape far outside pays only for its elements. Five elements covering 640 by 640 pixels
// cost 1 + 5 + 409600 / 64 = 6406 units.
void DeviceContext::Charge(const QPainterPath& output) {
    const QRectF covered = output.controlPointRect().intersected(outputBounds_);
    Spend(SaturatingCast<uint64_t>(1.0 + output.elementCount() +
                                   covered.width() * covered.height() / kAreaPerUnit));
}

// ---- The palette ----

void DeviceContext::SelectPalette(std::shared_ptr<std::vector<QRgb>> colors) {
    state_.palette = std::move(colors);
}

// ---- Saved states and selected objects ----

void DeviceContext::Save() {
    // Only the state is copied: the path, the object table and the work done lie outside it and
    // survive a Restore.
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
    // With three saved states, level -1 gives keep = 2, the newest, and level 1 gives keep = 0,
    // the oldest. The restored state and all newer ones leave the stack, so a level can be
    // restored once.
    if (level == 0 || keep < 0 || keep >= int64_t(saved_.size())) return false;
    state_ = saved_[size_t(keep)];
    saved_.resize(size_t(keep));
    return true;
}

// Pen, brush and font are copied into the state, while a region replaces the clip. Other kinds,
// palettes among them, change nothing here, which is why SelectStock handles a palette itself.
void DeviceContext::SelectObject(const GdiObject& object) {
    if (const auto* pen = std::get_if<LogPen>(&object))
        state_.pen = *pen;
    else if (const auto* brush = std::get_if<LogBrush>(&object))
        state_.brush = *brush;
    else if (const auto* font = std::get_if<LogFont>(&object))
        state_.font = *font;
    else if (const auto* region = std::get_if<Region>(&object))
        SelectClip(region->shape, RGN_COPY);
}

bool DeviceContext::SelectStock(uint32_t number) {
    const GdiObject stock = MakeStockObject(number);
    if (std::holds_alternative<std::monostate>(stock)) return false;
    if (const auto* palette = std::get_if<LogPalette>(&stock))
        SelectPalette(palette->colors);
    else
        SelectObject(stock);
    return true;
}

// The span only borrows the colours: it must not outlive the selected palette.
std::span<const QRgb> DeviceContext::Palette() const {
    if (state_.palette) return *state_.palette;
    return DefaultPalette();
}

// ---- The selected pen and brush, painted ----

OutputPen DeviceContext::Pen() const {
    const DrawingModes& m = state_.modes;
    return TranslatePen(state_.pen, LogicalToOutput(), m.MiterLimit(),
                        {m.TextColor(), m.BkColor(), m.Opaque()});
}

OutputBrush DeviceContext::Brush(const LogBrush& brush) const {
    const DrawingModes& m = state_.modes;
    return TranslateBrush(brush, {m.TextColor(), m.BkColor(), m.Opaque()});
}

RasterOp DeviceContext::Rop2() const {
    return PenRasterOp(state_.modes.Rop2());
}

Qt::FillRule DeviceContext::FillRule() const {
    return state_.modes.FillRule();
}

namespace {

// The path with every point on whole pixels, rounded to the nearest: the system's player
// rounds each point to device units before it draws.
QPainterPath OnWholePixels(const QPainterPath& path) {
    QPainterPath snapped = path;
    for (int i = 0; i < snapped.elementCount(); ++i) {
        const QPainterPath::Element e = snapped.elementAt(i);
        // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2. Only positions change,
        // so curves stay curves.
        snapped.setElementPositionAt(i, std::floor(e.x + 0.5), std::floor(e.y + 0.5));
    }
    return snapped;
}

}  // namespace

void DeviceContext::FillOutput(const QPainterPath& output, const LogBrush& brush, RasterOp op) {
    if (brush.kind == OutputBrush::Null || op == RasterOp::Nop) return;
    // Charged before the canvas is called, so a shape beyond the budget throws without being
    // painted.
    Charge(output);
    Draw().FillPath(OnWholePixels(output), Brush(brush), op);
}

void DeviceContext::StrokeOutput(const QPainterPath& output) {
    const OutputPen pen = Pen();
    if (pen.null || Rop2() == RasterOp::Nop) return;
    Charge(output);
    Draw().StrokePath(OnWholePixels(output), pen, Rop2());
}

}  // namespace metafile
