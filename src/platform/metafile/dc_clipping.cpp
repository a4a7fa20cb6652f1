// DeviceContext, clipping: the state's clip in output pixels, combined with rectangles,
// regions and paths, moved lazily, and handed to the canvas only when a drawing needs it.
#include "platform/failures/failures.h"
#include "platform/metafile/device_context.h"

namespace metafile {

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

}  // namespace metafile
