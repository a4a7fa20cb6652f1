// DeviceContext, clipping: the state's clip in output pixels, combined with rectangles,
// regions and paths, moved lazily, and handed to the canvas only when a drawing needs it.
#include "platform/failures/failures.h"
#include "platform/metafile/dc/device_context.h"

namespace metafile {

void DeviceContext::SetClipShape(std::optional<QPainterPath> clip) {
    state_.clip.Set(std::move(clip), clipGenerations_);
}

namespace {

// Kept out of Draw(), which runs for every drawing and mostly finds the clip in place.
[[gnu::noinline]] void HandOver(ClipRegion& clip, MetafileCanvas& canvas, uint64_t& canvasClip) {
    canvas.SetClip(clip.Settled());
    canvasClip = clip.Generation();
}

}  // namespace

// The canvas rasterises a clip whenever it is handed one, so it is handed over only when a
// drawing needs it and the canvas holds another: restoring a saved state or moving the clip
// back and forth without drawing costs nothing on the canvas.
MetafileCanvas& DeviceContext::Draw() {
    if (state_.clip.Generation() != canvasClip_) {
        // Setting a clip costs about as much per element as kAreaPerUnit painted pixels.
        Spend(1 + uint64_t(state_.clip.ElementCount()) * uint64_t(kAreaPerUnit));
        HandOver(state_.clip, canvas_, canvasClip_);
    }
    return canvas_;
}

void DeviceContext::CombineClip(const QPainterPath& rawShape, int mode) {
    // Boolean operations cost in proportion to both shapes; a shape past the limit is refused
    // before any of that work.
    if (rawShape.elementCount() > kMaxClipElements) throw EInvalidGraphic(kMetafileNotValid);
    Spend(uint64_t(rawShape.elementCount()) + uint64_t(state_.clip.ElementCount()));
    // Boolean operations want a closed, simple fill; the winding rule keeps overlaps inside.
    QPainterPath shape = rawShape.simplified();
    QPainterPath current;
    if (state_.clip.IsSet()) {
        current = *state_.clip.Shape();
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
    if (!state_.clip.IsSet()) return;
    const QTransform t = LogicalToOutput();
    // Only noted: records that move the clip back and forth cost nothing until a drawing
    // needs it where it ends.
    state_.clip.Offset(t.map(logicalOffset) - t.map(QPointF(0, 0)), clipGenerations_);
}

}  // namespace metafile
